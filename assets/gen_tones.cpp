// Writes the program's alert sounds as 16-bit mono PCM WAV files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

struct Note {
    double hz;
    double seconds;
};

void put32(std::ofstream& out, uint32_t v)
{
    out.write(reinterpret_cast<const char*>(&v), 4);
}
void put16(std::ofstream& out, uint16_t v)
{
    out.write(reinterpret_cast<const char*>(&v), 2);
}

bool writeWav(const std::string& path, const std::vector<Note>& notes)
{
    std::vector<int16_t> samples;
    for (const Note& n : notes) {
        const int count = static_cast<int>(n.seconds * kRate);
        for (int i = 0; i < count; ++i) {
            // A short fade at both ends keeps the tones free of clicks.
            const double edge = std::min(1.0, std::min(i / 400.0, (count - i) / 400.0));
            const double v = n.hz > 0 ? std::sin(2 * M_PI * n.hz * i / kRate) * edge * 0.6 : 0.0;
            samples.push_back(static_cast<int16_t>(v * 32767));
        }
    }
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    // alert.wav: two falling beeps, for messages that need attention.
    const bool a = writeWav(dir + "/alert.wav", {{880, 0.18}, {0, 0.07}, {660, 0.25}});
    // zoru2.wav: a rising three-note chime, for new orders.
    const bool b = writeWav(dir + "/zoru2.wav", {{523.25, 0.15}, {659.25, 0.15}, {783.99, 0.35}});
    // semzoru.wav: a low two-tone siren, for a station that gets no list from the hub.
    const bool c = writeWav(dir + "/semzoru.wav",
                            {{392, 0.2}, {294, 0.2}, {392, 0.2}, {294, 0.2}, {0, 0.05}, {392, 0.3}});
    // cancelado.wav: five quick high beeps, for an order cancelled after it was sent or printed.
    const bool d = writeWav(dir + "/cancelado.wav", {{1175, 0.09},
                                                     {0, 0.05},
                                                     {1175, 0.09},
                                                     {0, 0.05},
                                                     {1175, 0.09},
                                                     {0, 0.05},
                                                     {1175, 0.09},
                                                     {0, 0.05},
                                                     {1175, 0.25}});
    return a && b && c && d ? 0 : 1;
}
