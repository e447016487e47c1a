// demoseeds FOLDER: writes the seed inputs of the ".dmo" fuzz target into
// FOLDER/fuzz_demo: small demos as a recording makes them and typical ways
// of being broken. The fuzz target plays them as program version "1.0".
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "tools/DemoWriter.h"

namespace {

using demotools::DemoLayout;
using demotools::EventStream;

bool gOk = true;

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "demoseeds: cannot write %s\n", path.c_str());
        gOk = false;
    }
}

std::vector<uint8_t> Dword(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// What a short recorded run holds: the start-up settings reads, the display,
// the end of loading, some input, the close and the settings writes after it.
EventStream RecordedRun()
{
    EventStream s;
    std::vector<uint8_t> volume = Dword(70);
    s.RegistryRead(0, &volume).RegistryRead(0, nullptr).RegistryWrite(0, true);
    s.Display(0, true, 60);
    s.Long(3, demotools::kMouseEnter).Move(0, 100, 80).ShortMove(1, 5, -3);
    s.Button(0, true, 1).Button(2, false, 1).Button(0, true, -2).Button(1, false, -1);
    s.Key(4, true, 'A').Char(0, 'a').Char(0, 0x263A).Key(1, false, 'A').Wheel(0, -2);
    s.Long(2, demotools::kActivate).Bits(0, 1);
    s.Long(0, demotools::kSize).Byte(1);
    s.Long(5, demotools::kSize).Byte(0);
    s.Long(15, demotools::kLoadingDone).Filler(15).Filler(15).Key(10, true, ' ');
    s.Long(1, demotools::kMouseExit).Long(0, demotools::kClose).RegistryWrite(0, true).RegistryWrite(0, false);
    return s;
}

DemoLayout Base(const EventStream& s)
{
    DemoLayout layout;
    layout.seed = 1234;
    layout.productVersion = "1.0";
    layout.lastUpdate = 90;
    layout.events = s.Bytes();
    return layout;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demoseeds FOLDER\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/fuzz_demo";
    plat::CreateDirectory(dir);

    EventStream run = RecordedRun();
    DemoLayout recorded = Base(run);
    recorded.markers = {{"start", 2}, {"boss", 60}};
    Write(dir + "/recorded.dmo", demotools::BuildDemo(recorded));

    DemoLayout oldVersion = Base(run);
    oldVersion.version = 1;
    Write(dir + "/version1.dmo", demotools::BuildDemo(oldVersion));

    DemoLayout otherProgram = Base(run);
    otherProgram.productVersion = "1.1";
    Write(dir + "/other_version.dmo", demotools::BuildDemo(otherProgram));

    DemoLayout longVersion = Base(run);
    longVersion.productVersion = std::string(300, 'v');
    Write(dir + "/long_version.dmo", demotools::BuildDemo(longVersion));

    DemoLayout missingMarkers = Base(run);
    missingMarkers.markers = {{"only", 5}};
    missingMarkers.declaredMarkerCount = 3;
    Write(dir + "/missing_markers.dmo", demotools::BuildDemo(missingMarkers));

    DemoLayout hugeBlock = Base(run);
    hugeBlock.declaredBlockSize = 0x7FFFFFF0u;
    Write(dir + "/huge_marker_block.dmo", demotools::BuildDemo(hugeBlock));

    std::vector<uint8_t> cut = demotools::BuildDemo(recorded);
    cut.resize(cut.size() / 2);
    Write(dir + "/cut_short.dmo", cut);

    DemoLayout noEvents = Base(EventStream());
    Write(dir + "/no_events.dmo", demotools::BuildDemo(noEvents));

    // A read whose recorded size is far beyond any buffer, and a read where
    // a key event was recorded: both belong to some other run.
    EventStream huge;
    huge.Long(0, demotools::kRegistryRead).Bits(1, 1);
    huge.Bits(4, 32);
    huge.Bits(0xFFFFFFF0u, 32);
    huge.Byte(7);
    Write(dir + "/huge_registry_value.dmo", demotools::BuildDemo(Base(huge)));
    EventStream mismatch;
    mismatch.Key(0, true, 'Q').Display(0, true, 60);
    Write(dir + "/registry_mismatch.dmo", demotools::BuildDemo(Base(mismatch)));

    // A start-up and one key, then the padding of the last byte, which
    // must not read as the start of one more event.
    EventStream padded;
    padded.RegistryRead(0, nullptr).RegistryRead(0, nullptr).RegistryWrite(0, true);
    padded.Display(0, true, 60).Key(3, true, 'Z');
    Write(dir + "/padding.dmo", demotools::BuildDemo(Base(padded)));

    // Streams that stop making sense after a good start: a transfer result
    // that no transfer asks for, a command no recorder writes, events after
    // the recorded end, and a recording with eight bytes in its middle
    // overwritten. Each must end the playback, none may hold it for ever.
    EventStream unasked;
    unasked.RegistryRead(0, nullptr).RegistryRead(0, nullptr).RegistryWrite(0, true).Display(0, true, 60);
    unasked.Key(2, true, 'A').Long(3, 17);
    unasked.Bits(9, 32);
    unasked.Byte(0);
    unasked.Bits(0, 16);
    unasked.Key(1, false, 'A');
    Write(dir + "/unasked_transfer_result.dmo", demotools::BuildDemo(Base(unasked)));
    EventStream unknown;
    unknown.RegistryRead(0, nullptr).RegistryRead(0, nullptr).RegistryWrite(0, true).Display(0, true, 60);
    unknown.Key(2, true, 'A').Long(3, 10).Key(1, false, 'A');
    Write(dir + "/unknown_command.dmo", demotools::BuildDemo(Base(unknown)));
    DemoLayout pastEnd = Base(run);
    pastEnd.lastUpdate = 20;
    Write(dir + "/events_after_the_end.dmo", demotools::BuildDemo(pastEnd));
    std::vector<uint8_t> damaged = demotools::BuildDemo(recorded);
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 8 && i < damaged.size(); ++i)
        damaged[i] = static_cast<uint8_t>(damaged[i] * 7 + 0x5B);
    Write(dir + "/damaged_middle.dmo", damaged);

    Write(dir + "/bad_magic.dmo", {0x78, 0xEF, 0xBE, 0x43, 2, 0, 0, 0});
    Write(dir + "/empty.dmo", {});
    return gOk ? 0 : 1;
}
