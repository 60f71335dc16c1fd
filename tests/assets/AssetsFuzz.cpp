/*
 * Feeds arbitrary bytes to the data-file readers and the audio decoders and turns a broken rule
 * into a text, with an empty string meaning that the rules held. The data-file checks share one
 * world for the whole process, so what an input built is destroyed stage by stage and a frame is
 * run at the end. The stages go template, scene, settings asset; the first broken rule skips the
 * later checks but not that last frame. The audio checks keep no state between calls.
 */
#include "tests/assets/AssetsFuzz.h"

#include <functional>
#include <vector>

#include "engine/assets/DataFile.h"
#include "engine/assets/ResourceDecoders.h"
#include "engine/core/Log.h"
#include "tests/assets/TestComponents.h"

namespace assets_test {
namespace {

using namespace engine;

// Set-up happens on the first call: the types and the resource root are in place before the world
// is constructed, and later calls get the same world back.
World& FuzzWorld() {
    static const bool registered = [] {
        RegisterTestTypes();
        // Hermetic: template and asset references find nothing on disk.
        Resources::SetRoot("/nonexistent/morvane-fuzz");
        return true;
    }();
    (void)registered;
    static World world;
    return world;
}

// A refusal is exactly one error line, and a success logs no error.
std::string CheckLog(const LogCapture& log, bool refused, std::string_view what) {
    const int errors = log.Count(LogLevel::Error);
    // A refusal that logs nothing is broken too: the result is then 'template: refused with 0
    // error lines'.
    if (refused && errors != 1) return Str(what, ": refused with ", errors, " error lines");
    if (!refused && errors != 0) return Str(what, ": accepted with ", errors, " error lines");
    for (const auto& line : log.lines()) {
        if (line.message.find('\n') != std::string::npos)
            return Str(what, ": a message spans lines: ", line.message);
    }
    return {};
}

// Reads a streamed clip as a source plays it: through, then from halfway, then again from the
// start; it may end early on damage, never after its length.
std::string PlayStream(const AudioClipData& clip) {
    auto stream = clip.OpenStream();
    if (!stream) return {};  // refused when opened to play: the source logs it
    // Room for 4096 frames of interleaved samples, 8192 values in stereo. FuzzAudioClip has
    // already ruled out a channel count of zero or less.
    std::vector<std::int16_t> block(4096 * static_cast<std::size_t>(clip.channels()));
    for (const std::size_t start : {std::size_t{0}, clip.frames() / 2, std::size_t{0}}) {
        stream->Seek(start);
        // Counting starts at the seek position: in a clip of 100 frames the pass from 50 may yield
        // 50 more, and one further frame breaks the rule. The check inside the loop also ends it
        // for a stream that never runs dry.
        std::size_t frames = start;
        for (std::size_t got; (got = stream->Read(block)) > 0;) {
            frames += got;
            if (frames > clip.frames())
                return Str("a stream played past the clip's ", clip.frames(), " frames");
        }
    }
    return {};
}

}  // namespace

std::string FuzzDataFile(std::string_view input, bool* templateAccepted) {
    World& world = FuzzWorld();
    const std::size_t storeBefore = world.templateStore().roots().size();
    std::string broken;
    {
        LogCapture log;
        SceneObject* root = DataFile::LoadTemplate(world, input, "Fuzz.json");
        broken = CheckLog(log, root == nullptr, "template");
        if (templateAccepted) *templateAccepted = root != nullptr;
        if (root && broken.empty()) {
            const std::string written = DataFile::WriteTemplate(*root);
            // Drops the lines of the first read, so that lines()[0] below comes from reading the
            // written form.
            log.Clear();
            SceneObject* again = DataFile::LoadTemplate(world, written, "Written.json");
            if (!again) {
                broken = Str("template: its written form is refused: ",
                             log.lines().empty() ? "" : log.lines()[0].message);
            } else {
                if (DataFile::WriteTemplate(*again) != written)
                    broken = "template: the round trip changed the document";
                world.Destroy(*again);
            }
            world.Destroy(*root);
        }
    }
    if (broken.empty()) {
        LogCapture log;
        const bool loaded = DataFile::LoadScene(world, input, "Fuzz.json");
        broken = CheckLog(log, !loaded, "scene");
        if (!loaded && !world.activeScene().roots().empty())
            broken = "scene: a refused scene left objects behind";
        // The front root is looked up afresh on each pass, and the loop ends because Destroy takes
        // the object out of roots() at once, before the frame that frees it.
        while (!world.activeScene().roots().empty())
            world.Destroy(*world.activeScene().roots().front());
    }
    if (broken.empty()) {
        // This reader reports by exception instead of by log. An exception of another type is not
        // caught here and ends the run.
        try {
            auto asset = DataFile::ReadSettingsAsset(input, "Fuzz.json");
            if (asset) (void)DataFile::WriteSettingsAsset(*asset);
        } catch (const DataFileError& error) {
            if (std::string_view(error.what()).find('\n') != std::string_view::npos) {
                broken = "settings asset: a message spans lines";
            }
        }
    }
    if (broken.empty() && world.templateStore().roots().size() != storeBefore) {
        broken = "the template store kept objects";
    }
    world.RunFrame(0.f);  // frees what was destroyed
    return broken;
}

std::string FuzzAudioClip(std::string_view input) {
    const std::string bytes(input);
    using Decoder =
        std::function<std::shared_ptr<AudioClipData>(const std::string&, const std::string&)>;
    const Decoder decoders[] = {&DecodeWav, [](const std::string& file, const std::string& b) {
                                    return DecodeOgg(file, b);
                                }};
    for (const Decoder& decode : decoders) {
        try {
            const auto clip = decode("Fuzz.clip", bytes);
            // The channel count is tested first, so the remainder is never taken with zero. Seven
            // samples in two channels leave one over and fail.
            if (!clip || clip->channels() <= 0 ||
                clip->samples().size() % static_cast<std::size_t>(clip->channels()) != 0) {
                return "a decoded clip is not whole frames";
            }
            if (clip->streamed()) {
                if (std::string broken = PlayStream(*clip); !broken.empty()) return broken;
            }
        } catch (const InvalidArgumentError& error) {
            if (!std::string_view(error.what()).starts_with("audio clip 'Fuzz.clip': ")) {
                return Str("a refusal does not name the file: ", error.what());
            }
        }
    }
    return {};
}

}  // namespace assets_test
