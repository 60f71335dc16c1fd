/*
 * Checks how SendMessage passes a message and an optional argument to the components of an object
 * and counts those that took it. Patient handles one message that needs a number and leaves the
 * rest to the base class, which falls back to the handler without an argument.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace {

using namespace engine;

// Takes "Heal" with a number and "Greet" without an argument.
class Patient final : public Component {
public:
    ENGINE_COMPONENT(Patient)
    float health = 0;
    int greetings = 0;
    bool HandleMessage(std::string_view message) override {
        if (message != "Greet") return false;
        ++greetings;
        return true;
    }
    bool HandleMessageWithArgument(std::string_view message,
                                   const MessageArgument& argument) override {
        if (message == "Heal") {
            // std::get throws when the argument holds another kind, before health is touched.
            health += std::get<float>(argument);
            return true;
        }
        // Without this call a "Greet" sent with an argument would find no handler, because only
        // the base class passes it on to HandleMessage.
        return Component::HandleMessageWithArgument(message, argument);
    }
};

TEST(Messages, CarryTheirArgumentAndFallBackToPlainHandlers) {
    World world;
    SceneObject& object = world.CreateObject("Patient");
    Patient& patient = object.AddComponent<Patient>();
    EXPECT_EQ(object.SendMessage("Heal", 2.5f), 1);
    EXPECT_FLOAT_EQ(patient.health, 2.5f);
    EXPECT_EQ(object.SendMessage("Greet", std::string("hello")), 1)
        << "a handler without arguments takes it";
    EXPECT_EQ(object.SendMessage("Greet"), 1);
    EXPECT_EQ(patient.greetings, 2);
    EXPECT_EQ(object.SendMessage("Unknown", 1), 0);
}

TEST(Messages, AnArgumentOfTheWrongKindFailsInThatComponentOnly) {
    World world;
    SceneObject& object = world.CreateObject("Patient");
    Patient& patient = object.AddComponent<Patient>();
    Patient& other = object.AddComponent<Patient>();
    (void)object.SendMessage("Heal", std::string("a lot"));  // logged as that component's error
    EXPECT_EQ(patient.health, 0.f);
    EXPECT_EQ(other.health, 0.f);
    // Both components take the message, so the earlier error has not put either of them out of
    // use.
    EXPECT_EQ(object.SendMessage("Heal", 1.f), 2);
}

}  // namespace
