// kelvo_sounds <spoken folder> <output folder>: writes the app's ten sounds into the output folder as
// WAV files named after their resources: the four synthesised effects, and the six spoken clips that
// espeak-ng wrote into the spoken folder, finished like the effects.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "sound_synthesizer.h"

using kelvo::tools::sounds::SoundSynthesizer;
using kelvo::tools::sounds::WaveFile;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kelvo_sounds <spoken folder> <output folder>\n";
        return 2;
    }
    try {
        std::filesystem::path spoken = argv[1], out = argv[2];
        std::filesystem::create_directories(out);
        SoundSynthesizer::CardPlay().Write(out / "cardplay.wav");
        SoundSynthesizer::Deal().Write(out / "deal.wav");
        SoundSynthesizer::TrickEnd().Write(out / "trickend.wav");
        SoundSynthesizer::Late().Write(out / "late.wav");
        for (const char* name : {"20", "40", "Oros", "copas", "espadas", "bastos"}) {
            WaveFile voice = WaveFile::Read(spoken / (std::string(name) + ".wav"));
            SoundSynthesizer::Finish(voice, 0.03f, 6, 30);
            voice.Write(out / (std::string(name) + ".wav"));
        }
    } catch (const std::exception& e) {
        std::cerr << "kelvo_sounds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
