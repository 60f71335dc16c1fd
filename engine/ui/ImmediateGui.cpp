#include "engine/ui/ImmediateGui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/GuardedCall.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Raycaster.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

// While the screens hold the pointer (it is over one of their windows, or presses one of their
// buttons), this raycaster's hit comes before every other, so the game below gets no events.
class ImmediateGuiBlocker final : public Raycaster {
public:
    ENGINE_COMPONENT(ImmediateGuiBlocker)
    void Raycast(const PointerEventData& pointer, std::vector<RaycastResult>& results) override {
        const auto* gui = world().FindSystem<ImmediateGui>();
        if (!gui || !gui->takesPointerFromGame() || !gui->HoldsPointerAt(pointer.position()))
            return;
        RaycastResult hit;
        hit.object = &sceneObject();
        hit.worldPosition = Vec3(pointer.position(), 0.f);
        results.push_back(hit);
    }
    [[nodiscard]] int sortOrder() const override { return 1 << 20; }
};

// The immediate-mode overlay draws over the canvases.
constexpr int kOverlayOrder = 1000;
thread_local ImmediateGui* tBuilding = nullptr;

// The screens' font: the one the text labels use, for its CJK characters.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr float kFontPixels = 15.f;

void RequireBuilding(const char* where) {
    if (!tBuilding)
        throw InvalidOperationError(
            Str(where, ": called outside an immediate-mode screen's draw callback"));
}

// The keys that edit text, held in the immediate-mode key table under our own key values.
constexpr std::pair<ImGuiKey_, Key> kEditingKeys[] = {
    {ImGuiKey_Tab, Key::Tab},
    {ImGuiKey_LeftArrow, Key::LeftArrow},
    {ImGuiKey_RightArrow, Key::RightArrow},
    {ImGuiKey_UpArrow, Key::UpArrow},
    {ImGuiKey_DownArrow, Key::DownArrow},
    {ImGuiKey_Delete, Key::Delete},
    {ImGuiKey_Backspace, Key::Backspace},
    {ImGuiKey_Space, Key::Space},
    {ImGuiKey_Enter, Key::Return},
    {ImGuiKey_Escape, Key::Escape},
    {ImGuiKey_A, Key::A},
    {ImGuiKey_C, Key::C},
    {ImGuiKey_V, Key::V},
    {ImGuiKey_X, Key::X},
    {ImGuiKey_Y, Key::Y},
    {ImGuiKey_Z, Key::Z},
};

// This frame's keys and typed characters, for the text fields.
void FeedKeyboard(const InputSystem& input, ImGuiIO& io) {
    for (const auto& [imguiKey, key] : kEditingKeys) {
        io.KeysDown[static_cast<int>(key)] = input.KeyHeld(key);
    }
    io.KeyCtrl = input.KeyHeld(Key::LeftControl) || input.KeyHeld(Key::RightControl);
    io.KeyShift = input.KeyHeld(Key::LeftShift) || input.KeyHeld(Key::RightShift);
    io.KeyAlt = input.KeyHeld(Key::LeftAlt) || input.KeyHeld(Key::RightAlt);
    const std::string_view typed = input.typedText();
    const char* at = typed.data();
    const char* end = at + typed.size();
    while (at < end) {
        unsigned int c = 0;
        at += ImTextCharFromUtf8(&c, at, end);
        io.AddInputCharacter(c);
    }
}

// Every wrapper draws into a borderless, transparent window placed exactly on its area.
bool BeginArea(Rect area, std::string_view label, const char* kind,
               ImGuiWindowFlags extraFlags = 0) {
    ImGui::SetNextWindowPos(ImVec2(area.x, area.y));
    ImGui::SetNextWindowSize(ImVec2(area.width, area.height));
    const std::string id = Str("##", kind, ":", label, "@", area.x, ",", area.y);
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
        ImGuiWindowFlags_NoBringToFrontOnFocus;
    // No padding, and no minimum size: small areas side by side must not overlap.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    const bool open = ImGui::Begin(id.c_str(), nullptr, kFlags | extraFlags);
    ImGui::PopStyleVar(2);
    return open;
}

}  // namespace

ImmediateGui::ImmediateGui(World& world) : _world(world), _render(&world.System<RenderSystem>()) {
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no layout files next to the game
    for (const auto& [imguiKey, key] : kEditingKeys) io.KeyMap[imguiKey] = static_cast<int>(key);
    io.LogFilename = nullptr;
    _context = context;
    RebuildFontIfNeeded();
    if (previous) ImGui::SetCurrentContext(previous);
    _overlayId =
        _render->AddOverlay(kOverlayOrder, [this](RenderFrame& frame) { BuildFrame(frame); });
}

ImmediateGui::~ImmediateGui() {
    _render->RemoveOverlay(_overlayId);
    auto* context = static_cast<ImGuiContext*>(_context);
    ImGui::SetCurrentContext(context);
    _render->backend().ReleaseImmediateGui();
    ImGui::DestroyContext(context);
}

void ImmediateGui::EnsureBlocker() {
    if (_blocker.IsAlive()) return;
    SceneObject& object = _world.CreateObject("Immediate GUI");
    _world.MarkSurvivesSceneLoad(object);
    object.AddComponent<ImmediateGuiBlocker>();
    _blocker = &object;
}

ImmediateGui::ScreenId ImmediateGui::AddScreen(std::function<void()> draw) {
    return AddScreen(std::move(draw), {});
}

ImmediateGui::ScreenId ImmediateGui::AddScreen(std::function<void()> draw,
                                               std::function<bool()> showing) {
    EnsureBlocker();
    const ScreenId id = _nextId++;
    _screens.push_back(std::make_unique<Screen>(
        Screen{id, {}, false, false, std::move(draw), std::move(showing)}));
    return id;
}

bool ImmediateGui::Screen::Shows() const {
    if (removed) return false;
    if (owned) {
        const Component* component = owner.get();
        if (!component || !component->isActiveAndEnabled()) return false;
    }
    return !showing || showing();
}

ImmediateGui::ScreenId ImmediateGui::AddScreen(const Component& owner, std::function<void()> draw) {
    EnsureBlocker();
    const ScreenId id = _nextId++;
    Handle<Component> handle(const_cast<Component*>(&owner));
    _screens.push_back(
        std::make_unique<Screen>(Screen{id, handle, true, false, std::move(draw), {}}));
    return id;
}

void ImmediateGui::RemoveScreen(ScreenId id) {
    for (auto& screen : _screens) {
        if (screen->id == id) screen->removed = true;
    }
    if (!_building) std::erase_if(_screens, [](const auto& screen) { return screen->removed; });
}

bool ImmediateGui::HoldsPointerAt(Vec2 screenPoint) const {
    if (!_builtLastFrame) return false;
    const ImGuiContext& g = *static_cast<ImGuiContext*>(_context);
    if (g.ActiveId != 0 || g.MovingWindow) return true;
    const ImVec2 point(screenPoint.x, static_cast<float>(_lastFrameHeight) - screenPoint.y);
    return std::any_of(g.Windows.begin(), g.Windows.end(), [&](const ImGuiWindow* window) {
        return window->Active && !window->Hidden && !(window->Flags & ImGuiWindowFlags_NoInputs) &&
               window->OuterRectClipped.Contains(point);
    });
}

void ImmediateGui::UseGlyphsOf(std::string_view text) {
    RequireBuilding("ImmediateGui::UseGlyphsOf");
    ImmediateGui& gui = *tBuilding;
    const ImFont* font = ImGui::GetFont();
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        unsigned int c = 0;
        at += ImTextCharFromUtf8(&c, at, end);
        if (c < 0x80 || c > IM_UNICODE_CODEPOINT_MAX ||
            font->FindGlyphNoFallback(static_cast<ImWchar>(c)))
            continue;
        const auto place = std::lower_bound(gui._extraGlyphs.begin(), gui._extraGlyphs.end(), c);
        if (place != gui._extraGlyphs.end() && *place == c)
            continue;  // asked for; the font lacks it
        gui._extraGlyphs.insert(place, c);
        gui._fontOutdated = true;
    }
}

// The font atlas holds the default characters and every extra one asked for; rebuilt between
// frames when a screen showed a new one, and handed to the back end afresh.
void ImmediateGui::RebuildFontIfNeeded() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (!_fontOutdated && atlas.IsBuilt()) return;
    _fontOutdated = false;
    atlas.Clear();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(atlas.GetGlyphRangesDefault());
    for (const std::uint32_t c : _extraGlyphs) builder.AddChar(static_cast<ImWchar>(c));
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    ImFontConfig config;
    config.OversampleH = 1;               // CJK glyphs are many: keep the atlas small
    config.FontDataOwnedByAtlas = false;  // the mapping is ours
    if (!_fontFile) {
        try {
            _fontFile = std::make_unique<MappedFile>(kFontFile);
        } catch (const InvalidArgumentError& error) {
            LogWarning(Str("immediate-mode screens: ", error.what(), "; CJK text shows as '?'"));
        }
    }
    // The atlas reads the ranges and the font's bytes only when it builds, so they must live
    // until then; it only reads the bytes, whatever its signature says.
    const std::span<const unsigned char> bytes =
        _fontFile ? _fontFile->bytes() : std::span<const unsigned char>{};
    if (bytes.empty() || !atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()),
                                                     static_cast<int>(bytes.size()), kFontPixels,
                                                     &config, ranges.Data)) {
        atlas.AddFontDefault();
    }
    atlas.Build();
    atlas.SetTexID(nullptr);  // the back end uploads the new atlas
}

void ImmediateGui::BuildFrame(RenderFrame& frame) {
    std::erase_if(_screens, [](const auto& screen) {
        return screen->removed || (screen->owned && !screen->owner.IsAlive());
    });
    if (std::none_of(_screens.begin(), _screens.end(),
                     [](const auto& screen) { return screen->Shows(); })) {
        _wantsPointer = false;
        _typingIntoField = false;
        _builtLastFrame = false;
        return;
    }
    auto* context = static_cast<ImGuiContext*>(_context);
    ImGui::SetCurrentContext(context);
    RebuildFontIfNeeded();
    _render->backend().PrepareImmediateGui();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(frame.width), static_cast<float>(frame.height));
    io.DeltaTime = std::max(_world.time().unscaledDeltaTime, 1e-4f);
    // Our screen points run up from the bottom; the immediate-mode layout runs down from the top.
    const InputSystem& input = _world.System<InputSystem>();
    const Vec2 pointer = input.primaryPosition();
    io.MousePos = ImVec2(pointer.x, static_cast<float>(frame.height) - pointer.y);
    io.MouseDown[0] = input.primaryHeld();
    FeedKeyboard(input, io);

    ImGui::NewFrame();
    _building = true;
    tBuilding = this;
    for (std::size_t i = 0; i < _screens.size(); ++i) {
        Screen& screen = *_screens[i];
        if (!screen.Shows()) continue;
        Component* owner = screen.owned ? screen.owner.get() : nullptr;
        if (!GuardedCall(owner, screen.draw)) {
            // Close what the callback left open, so the frame still ends cleanly.
            ImGui::ErrorCheckEndFrameRecover(nullptr);
        }
    }
    tBuilding = nullptr;
    _building = false;
    // The screens ran (their buttons took their clicks); triangles only for a back end that looks
    // at its frames.
    if (_render->backend().looksAtFrames()) {
        ImGui::Render();
        frame.drawImmediateGui = true;
    } else {
        ImGui::EndFrame();
    }
    _wantsPointer = io.WantCaptureMouse;
    _typingIntoField = io.WantTextInput;
    _builtLastFrame = true;
    _lastFrameHeight = frame.height;
    std::erase_if(_screens, [](const auto& screen) { return screen->removed; });
}

bool ImmediateGui::Button(Rect area, std::string_view label) {
    RequireBuilding("ImmediateGui::Button");
    bool clicked = false;
    if (BeginArea(area, label, "button")) {
        const std::string text(label);
        UseGlyphsOf(label);
        clicked = ImGui::Button(text.c_str(), ImVec2(area.width, area.height));
    }
    ImGui::End();
    return clicked;
}

bool ImmediateGui::Button(Rect area, std::string_view label, Color fill) {
    RequireBuilding("ImmediateGui::Button");
    const ImVec4 base(fill.r, fill.g, fill.b, fill.a);
    const auto lighter = [&](float by) {
        return ImVec4(std::min(1.f, base.x + by), std::min(1.f, base.y + by),
                      std::min(1.f, base.z + by), base.w);
    };
    ImGui::PushStyleColor(ImGuiCol_Button, base);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, lighter(0.12f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, lighter(0.24f));
    const bool clicked = Button(area, label);
    ImGui::PopStyleColor(3);
    return clicked;
}

void ImmediateGui::Panel(Rect area, Color fill) {
    RequireBuilding("ImmediateGui::Panel");
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(fill.r, fill.g, fill.b, fill.a));
    ImGui::SetNextWindowPos(ImVec2(area.x, area.y));
    ImGui::SetNextWindowSize(ImVec2(area.width, area.height));
    const std::string id = Str("##panel@", area.x, ",", area.y);
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin(id.c_str(), nullptr, kFlags);
    // Behind every other window of the screens, so the buttons drawn over it take their clicks.
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    ImGui::End();
    ImGui::PopStyleColor();
}

void ImmediateGui::Label(Rect area, std::string_view text) {
    RequireBuilding("ImmediateGui::Label");
    // A label takes no input: the game below it keeps the pointer.
    UseGlyphsOf(text);
    if (BeginArea(area, text, "label", ImGuiWindowFlags_NoInputs))
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::End();
}

std::optional<std::string> ImmediateGui::TextField(Rect area, std::string_view id,
                                                   std::string_view text, std::size_t maxBytes,
                                                   std::string_view hint) {
    RequireBuilding("ImmediateGui::TextField");
    ImmediateGui& gui = *tBuilding;
    std::optional<std::string> ended;
    if (BeginArea(area, id, "field")) {
        const std::string label = Str("##", id);
        const ImGuiID field = ImGui::GetID(label.c_str());
        // The edit lives here from its first frame until the frame that reports its end (one
        // after the press elsewhere or the Return), as the caller keeps only what is settled.
        const bool editing = gui._editedField == field;
        std::string buffer(editing ? std::string_view(gui._fieldEdit) : text);
        // Room for maxBytes (or the longer text it was given, kept whole) and the closing zero.
        buffer.resize(std::max(maxBytes, buffer.size()) + 1, '\0');
        UseGlyphsOf(buffer.c_str());
        UseGlyphsOf(hint);
        const std::string hintText(hint);
        ImGui::SetNextItemWidth(area.width);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                            ImVec2(6, std::max(0.f, (area.height - ImGui::GetFontSize()) / 2)));
        ImGui::InputTextWithHint(label.c_str(), hintText.c_str(), buffer.data(), buffer.size());
        ImGui::PopStyleVar();
        if (ImGui::IsItemActive()) {
            gui._editedField = field;
            gui._fieldEdit.assign(buffer.c_str());
        } else if (editing) {
            if (ImGui::IsItemDeactivatedAfterEdit()) ended = gui._fieldEdit;
            gui._editedField = 0;
        }
    }
    ImGui::End();
    return ended;
}

}  // namespace engine
