// The local ad network's screens, drawn with the immediate-mode library: the bottom banner, the
// full-screen interstitial with its countdown and close button, and the mediation debugger.
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "sdk/common/Secret.h"
#include "sdk/mediation/MediationSdk.h"

namespace sdk::mediation {
namespace {

constexpr ImGuiWindowFlags kOverlay = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize;

ImVec4 ToImGui(engine::Color c) {
    return {c.r, c.g, c.b, c.a};
}

// Text centred on the window's width at height `y`.
void CentredText(float y, const char* text) {
    const float width = ImGui::CalcTextSize(text).x;
    ImGui::SetCursorPos(ImVec2((ImGui::GetWindowWidth() - width) * 0.5f, y));
    ImGui::TextUnformatted(text);
}

// The close button's area in the full-screen window's layout (from the top left, y down).
ImVec4 CloseArea() {
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const engine::Rect area = MediationSdk::CloseButtonArea({screen.x, screen.y});
    return {area.x, screen.y - area.y - area.height, area.width, area.height};
}

// The close button of a full-screen window; true when clicked.
bool CloseButton(const char* id) {
    const ImVec4 area = CloseArea();
    ImGui::SetCursorPos(ImVec2(area.x, area.y));
    return ImGui::Button(id, ImVec2(area.z, area.w));
}

bool BeginFullScreen(const char* id, ImVec4 background) {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    ImGui::SetNextWindowFocus();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    const bool open = ImGui::Begin(id, nullptr, kOverlay);
    ImGui::PopStyleColor();
    return open;
}

}  // namespace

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
    const float scale = std::max(1.0f, screen.x / 360.0f);
    for (const auto& [id, banner] : _banners) {
        if (!banner.shown || !isInitialized()) continue;
        const ImVec2 size(std::min(screen.x, 320 * scale), 50 * scale);
        const float y = banner.position == BannerPosition::BottomCenter ? screen.y - size.y : 0.0f;
        ImGui::SetNextWindowPos(ImVec2((screen.x - size.x) * 0.5f, y));
        ImGui::SetNextWindowSize(size);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ToImGui(banner.background));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.1f, 0.1f, 0.1f, 1));
        const std::string window = "##banner:" + id;
        if (ImGui::Begin(window.c_str(), nullptr,
                         kOverlay | ImGuiWindowFlags_NoFocusOnAppearing |
                             ImGuiWindowFlags_NoBringToFrontOnFocus)) {
            ImGui::SetWindowFontScale(scale);
            const std::string text = "Test banner - " + _settings.networkName;
            CentredText((size.y - ImGui::GetTextLineHeight()) * 0.5f, text.c_str());
        }
        ImGui::End();
        ImGui::PopStyleColor(2);
    }
}

void MediationSdk::DrawInterstitial() {
    if (BeginFullScreen("##interstitial", ImVec4(0.08f, 0.09f, 0.12f, 1))) {
        const float height = ImGui::GetWindowHeight();
        const float countdown = closeCountdown();
        if (countdown > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "Close in %d", static_cast<int>(countdown + 0.999f));
            const ImVec4 area = CloseArea();
            ImGui::SetCursorPos(ImVec2(area.x, area.y + area.w * 0.3f));
            ImGui::TextUnformatted(text);
        } else if (CloseButton("Close##interstitial")) {
            CloseInterstitial();
        }
        ImGui::SetWindowFontScale(2.0f);
        CentredText(height * 0.40f, "Interstitial ad");
        ImGui::SetWindowFontScale(1.2f);
        CentredText(height * 0.48f, _settings.networkName.c_str());
        const std::string unit = "ad unit " + MaskSecret(_showing.adUnitId);
        CentredText(height * 0.52f, unit.c_str());
        ImGui::SetWindowFontScale(1.0f);
    }
    ImGui::End();
}

void MediationSdk::DrawDebugger() {
    if (BeginFullScreen("##mediation-debugger", ImVec4(0.12f, 0.12f, 0.14f, 0.97f))) {
        if (CloseButton("Close##debugger")) CloseMediationDebugger();
        // The title stands right of the close button.
        const float titleX = kCloseButtonMargin * 2 + kCloseButtonWidth;
        ImGui::SetCursorPos(ImVec2(titleX, kCloseButtonMargin));
        ImGui::SetWindowFontScale(1.4f);
        ImGui::TextUnformatted("Mediation debugger");
        ImGui::SetWindowFontScale(1.0f);
        ImGui::SetCursorPosX(titleX);
        ImGui::Text("Network: %s (seed %d)", _settings.networkName.c_str(),
                    static_cast<int>(_settings.seed));
        ImGui::SetCursorPosY(kCloseButtonMargin * 2 + kCloseButtonHeight);
        ImGui::Separator();
        ImGui::Text("SDK: %s", SdkStateName(_state));
        const std::string key = _sdkKey.empty() ? std::string("(none)") : MaskSecret(_sdkKey);
        ImGui::Text("SDK key: %s", key.c_str());
        ImGui::Text("Fill rate %.0f%%, load %.1f-%.1f s, display failures %.0f%%",
                    _settings.fillRate * 100, _settings.loadSecondsMin, _settings.loadSecondsMax,
                    _settings.displayFailureRate * 100);
        ImGui::Text("CPM: interstitial $%.2f, banner $%.2f", _settings.interstitialCpm,
                    _settings.bannerCpm);
        ImGui::Text("Showing: %s",
                    _showing.active ? MaskSecret(_showing.adUnitId).c_str() : "nothing");

        ImGui::Separator();
        ImGui::TextUnformatted("Interstitial ad units");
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
        if (ImGui::BeginChild("##events", ImVec2(0, 0), true)) {
            for (auto it = _events.rbegin(); it != _events.rend(); ++it)
                ImGui::TextUnformatted(it->c_str());
        }
        ImGui::EndChild();
    }
    ImGui::End();
}

}  // namespace sdk::mediation
