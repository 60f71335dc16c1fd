/*
 * Checks that ToPointer returns pointer event data as the same object, passes null through as
 * null, and throws InvalidCastError for another kind of event data.
 */
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/input/PointerEventData.h"
#include "src/Prototype/Extension.h"

namespace {

using Olvarn::Prototype::Extension::ToPointer;

class OtherEventData final : public engine::EventData {};

TEST(Extension, ToPointerCastsPointerDataAndRefusesOtherKinds) {
    engine::PointerEventData pointer;
    engine::EventData* general = &pointer;
    EXPECT_EQ(ToPointer(general), &pointer);
    EXPECT_EQ(ToPointer(nullptr), nullptr);
    OtherEventData other;
    EXPECT_THROW((void)ToPointer(&other), engine::InvalidCastError);
}

}  // namespace
