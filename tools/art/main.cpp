// kelvo_art <folder>: writes every piece of the card art as <name>.svg into the folder.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "card_art_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kelvo_art <output folder>\n";
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& piece : kelvo::tools::art::CardArtWriter::AllPieces()) {
        std::ofstream out(folder / (piece.name + ".svg"), std::ios::binary);
        out << piece.svg;
        if (!out) {
            std::cerr << "kelvo_art: cannot write " << piece.name << "\n";
            return 1;
        }
    }
    return 0;
}
