// The local ad network's screens, drawn with the immediate-mode library: the bottom banner, the
// full-screen interstitial with its countdown and close button, and the mediation debugger.
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/input/Screen.h"
#include "engine/ui/ImmediateGui.h"
#include "sdk/common/Secret.h"
#include "sdk/mediation/MediationSdk.h"

namespace sdk::mediation {
namespace {

// Shared by the banner and the full-screen windows: their place and size are set by code on every
// draw, so the user cannot move them and ImGui stores nothing about them.
constexpr ImGuiWindowFlags kOverlay = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize;

ImVec4 ToImGui(engine::Color c) {
    return {c.r, c.g, c.b, c.a};
}

// Text size on these screens: the immediate-mode font drawn 16 dp high, readable on every
// screen density.
float TextScale() {
    // A factor on the font's own size, not a size: at density 2 a font 13 high gets 2 * 16 / 13,
    // about 2.46, and is drawn 32 high.
    return engine::Screen::density() * 16.f / ImGui::GetFont()->FontSize;
}

// Text centred on the window's width at height `y`.
void CentredText(float y, const char* text) {
    // The width is measured at the window's current font scale, so the scale has to be set before
    // this is called.
    const float width = ImGui::CalcTextSize(text).x;
    ImGui::SetCursorPos(ImVec2((ImGui::GetWindowWidth() - width) * 0.5f, y));
    ImGui::TextUnformatted(text);
}

// The close button's area in the full-screen window's layout (from the top left, y down).
ImVec4 CloseArea() {
    // CloseButtonArea measures y upwards from the bottom. On a screen 800 high, an area at y 700
    // with height 40 becomes 800 - 700 - 40 = 60 from the top. The ImVec4 carries x, y, width and
    // height in that order, so z and w are sizes.
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const engine::Rect area = MediationSdk::CloseButtonArea({screen.x, screen.y});
    return {area.x, screen.y - area.y - area.height, area.width, area.height};
}

// The close button of a full-screen window; true when clicked.
bool CloseButton(const char* id) {
    // ImGui does not display the part of the id from ## on, so the button reads just "Close".
    const ImVec4 area = CloseArea();
    ImGui::SetCursorPos(ImVec2(area.x, area.y));
    return ImGui::Button(id, ImVec2(area.z, area.w));
}

// Begins a window over the whole display. The caller must call ImGui::End whatever this returns,
// but should submit contents only when it is true.
bool BeginFullScreen(const char* id, ImVec4 background) {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    // Asked for on each draw, which keeps the window in front of others that might overlap it.
    ImGui::SetNextWindowFocus();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    const bool open = ImGui::Begin(id, nullptr, kOverlay);
    // Begin has already used the colour for the background, so it can be popped here and does not
    // reach the contents.
    ImGui::PopStyleColor();
    return open;
}

}  // namespace

// Handed to the immediate-mode GUI beside DrawScreens, to tell whether there is something to draw.
// The checks follow DrawScreens' precedence: debugger, interstitial, banners. A new kind of screen
// has to be added to both.
bool MediationSdk::ScreensShowing() const {
    if (_debuggerOpen) return true;
    // Without a display a screen needs a frame only for what it does: a close button to press,
    // or a window that keeps the pointer from the game.
    const auto* gui = _world.FindSystem<engine::ImmediateGui>();
    const bool seen = HasDisplay() || (gui && gui->takesPointerFromGame());
    // Unseen, an interstitial needs no frames until its countdown is over, because the close
    // button does not exist before that.
    if (_showing.active) return seen || closeCountdown() <= 0;
    if (!seen || !isInitialized()) return false;
    // One shown banner is enough. Like DrawBanner, this counts banners only after initialisation.
    return std::any_of(_banners.begin(), _banners.end(),
                       [](const auto& entry) { return entry.second.shown; });
}

void MediationSdk::DrawScreens() {
    // One full-screen overlay at a time; the debugger goes over an interstitial.
    if (_debuggerOpen) {
        DrawDebugger();
    } else if (_showing.active) {
        DrawInterstitial();
    } else {
        DrawBanner();
    }
}

void MediationSdk::DrawBanner() {
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    for (const auto& [id, banner] : _banners) {
        if (!banner.shown || !isInitialized()) continue;
        // ImGui's y runs down from the top.
        const engine::Rect area = BannerArea({screen.x, screen.y}, banner.position);
        const ImVec2 size(area.width, area.height);
        // BannerArea measures y upwards, so max().y is the banner's top edge: a banner from 0 to
        // 50 on a screen 800 high is placed at 750.
        ImGui::SetNextWindowPos(ImVec2(area.x, screen.y - area.max().y));
        ImGui::SetNextWindowSize(size);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ToImGui(banner.background));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.1f, 0.1f, 0.1f, 1));
        // The ad unit id gives each banner a window of its own; with a shared name, ImGui would
        // append all of them to one window.
        const std::string window = "##banner:" + id;
        if (ImGui::Begin(window.c_str(), nullptr,
                         kOverlay | ImGuiWindowFlags_NoFocusOnAppearing |
                             ImGuiWindowFlags_NoBringToFrontOnFocus)) {
            ImGui::SetWindowFontScale(TextScale());
            const std::string text = "Test banner - " + _settings.networkName;
            CentredText((size.y - ImGui::GetTextLineHeight()) * 0.5f, text.c_str());
        }
        ImGui::End();
        // Undoes both colour pushes, also when Begin returned false; otherwise they would leak
        // into later windows.
        ImGui::PopStyleColor(2);
    }
}

void MediationSdk::DrawInterstitial() {
    if (BeginFullScreen("##interstitial", ImVec4(0.08f, 0.09f, 0.12f, 1))) {
        const float height = ImGui::GetWindowHeight();
        const float text = TextScale();
        ImGui::SetWindowFontScale(text);
        const float countdown = closeCountdown();
        // Without a display only the close button does anything: the texts are left out.
        const bool seen = HasDisplay();
        if (countdown <= 0) {
            // CloseInterstitial only queues the subscribers' callbacks, so none of them runs in
            // the middle of drawing.
            if (CloseButton("Close##interstitial")) CloseInterstitial();
        } else if (seen) {
            char label[32];
            // Rounds up for all but the tiniest fractions: 2.3 shows 3, while exactly 2 stays 2.
            std::snprintf(label, sizeof label, "Close in %d", static_cast<int>(countdown + 0.999f));
            const ImVec4 area = CloseArea();
            // area.w is the button's height, so the label starts 30 % down the place where the
            // button will appear.
            ImGui::SetCursorPos(ImVec2(area.x, area.y + area.w * 0.3f));
            ImGui::TextUnformatted(label);
        }
        if (seen) {
            // Line under line from 40 % down, so that text sized in dp never overlaps on a short
            // (landscape) screen.
            ImGui::SetWindowFontScale(text * 2.0f);
            CentredText(height * 0.40f, "Interstitial ad");
            ImGui::SetWindowFontScale(text * 1.2f);
            // The cursor already stands below the title. The extra half line is measured at the
            // 1.2 scale just set, so the gap grows with the text.
            CentredText(ImGui::GetCursorPosY() + ImGui::GetTextLineHeight() * 0.5f,
                        _settings.networkName.c_str());
            const std::string unit = "ad unit " + MaskSecret(_showing.adUnitId);
            CentredText(ImGui::GetCursorPosY(), unit.c_str());
            ImGui::SetWindowFontScale(text);
        }
    }
    ImGui::End();
}

// Reads the live members on each draw, so nothing has to be refreshed when the network's state
// changes. The SDK key and the ad unit ids go through MaskSecret before they are drawn.
void MediationSdk::DrawDebugger() {
    if (BeginFullScreen("##mediation-debugger", ImVec4(0.12f, 0.12f, 0.14f, 0.97f))) {
        const float text = TextScale();
        ImGui::SetWindowFontScale(text);
        if (CloseButton("Close##debugger")) CloseMediationDebugger();
        // The title stands right of the close button.
        const ImVec4 close = CloseArea();
        // The margin constant is in dp, so it is multiplied by the density, as in CloseButtonArea.
        const float gap = kCloseButtonMargin * engine::Screen::density();
        const float titleX = close.x + close.z + gap;
        ImGui::SetCursorPos(ImVec2(titleX, close.y));
        ImGui::SetWindowFontScale(text * 1.4f);
        ImGui::TextUnformatted("Mediation debugger");
        ImGui::SetWindowFontScale(text);
        // After a line of text ImGui returns the cursor to the left edge, which would put this
        // line under the close button.
        ImGui::SetCursorPosX(titleX);
        ImGui::Text("Network: %s (seed %d)", _settings.networkName.c_str(),
                    static_cast<int>(_settings.seed));
        // Continues below the close button, whose height is close.w, however tall the two title
        // lines are.
        ImGui::SetCursorPosY(close.y + close.w + gap);
        ImGui::Separator();
        ImGui::Text("SDK: %s", SdkStateName(_state));
        const std::string key = _sdkKey.empty() ? std::string("(none)") : MaskSecret(_sdkKey);
        ImGui::Text("SDK key: %s", key.c_str());
        // The rates are stored as fractions from 0 to 1, so 0.85 is printed as 85%.
        ImGui::Text("Fill rate %.0f%%, load %.1f-%.1f s, display failures %.0f%%",
                    _settings.fillRate * 100, _settings.loadSecondsMin, _settings.loadSecondsMax,
                    _settings.displayFailureRate * 100);
        ImGui::Text("CPM: interstitial $%.2f, banner $%.2f", _settings.interstitialCpm,
                    _settings.bannerCpm);
        // An interstitial may still be active beneath the debugger, which does not end it.
        ImGui::Text("Showing: %s",
                    _showing.active ? MaskSecret(_showing.adUnitId).c_str() : "nothing");

        ImGui::Separator();
        ImGui::TextUnformatted("Interstitial ad units");
        // EndTable belongs only to a BeginTable that returned true, unlike End and EndChild, which
        // are always due.
        if (ImGui::BeginTable("##units", 4, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
            ImGui::TableSetupColumn("Ad unit");
            ImGui::TableSetupColumn("State");
            ImGui::TableSetupColumn("Loads");
            ImGui::TableSetupColumn("Shown");
            ImGui::TableHeadersRow();
            for (const auto& [id, unit] : _units) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(MaskSecret(id).c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(AdLoadStateName(unit.state));
                ImGui::TableNextColumn();
                // Counts finished load attempts, those without fill included, so it can exceed the
                // number of ads that became ready.
                ImGui::Text("%d", unit.loads);
                ImGui::TableNextColumn();
                ImGui::Text("%d", unit.impressions);
            }
            ImGui::EndTable();
        }
        ImGui::TextUnformatted("Banners");
        if (ImGui::BeginTable("##banners", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
            ImGui::TableSetupColumn("Ad unit");
            ImGui::TableSetupColumn("Shown");
            ImGui::TableSetupColumn("Impressions");
            ImGui::TableHeadersRow();
            for (const auto& [id, banner] : _banners) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(MaskSecret(id).c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(banner.shown ? "yes" : "no");
                ImGui::TableNextColumn();
                ImGui::Text("%d", banner.impressions);
            }
            ImGui::EndTable();
        }

        ImGui::Separator();
        ImGui::TextUnformatted("Last events");
        // A size of 0, 0 takes the space that is left, so a long list scrolls here and the tables
        // above stay in place.
        if (ImGui::BeginChild("##events", ImVec2(0, 0), true)) {
            // Newest first. The test comes before the decrement, so an empty history draws nothing
            // and the unsigned index does not wrap inside the loop.
            for (std::size_t i = _events.size(); i-- > 0;) {
                const std::string_view event = _events[i];
                // A string_view need not end in a null character, so the end is passed explicitly.
                ImGui::TextUnformatted(event.data(), event.data() + event.size());
            }
        }
        ImGui::EndChild();
    }
    ImGui::End();
}

}  // namespace sdk::mediation
