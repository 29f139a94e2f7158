// Move words from outside made ready for the move readers; marks that are
// not part of a move ("!", "e.p.") are left for the reader to refuse.
#include <gtest/gtest.h>

#include <string>

#include "chess/engines/move_words.h"

using namespace trvChess;

TEST(MoveWords, NormalForms) {
    struct Case {
        const char* word;
        const char* normal;
    };
    const Case cases[] = {
        {"O-O", "O-O"},
        {"o-o", "O-O"},
        {"0-0", "O-O"},
        {"O-o", "O-O"},
        {"0-O+", "O-O"},
        {"O-O-O", "O-O-O"},
        {"o-o-o", "O-O-O"},
        {"0-0-0#", "O-O-O"},
        {"O-0-o", "O-O-O"},
        {"O-O-O-O", "O-O-O-O"},
        {"OO", "OO"},
        {"O-", "O-"},
        {"e4!?", "e4!?"},
        {"Nf3+", "Nf3"},
        {"Qxf7#", "Qxf7"},
        {"exd6e.p.", "exd6e.p."},
        {"exd6e.p.+", "exd6e.p."},
        {"Kep", "Kep"},
        {"E2E4", "e2e4"},
        {"E7E8Q", "e7e8=q"},
        {"e8Q", "e8=Q"},
        {"bxa8Q", "bxa8=Q"},
        {"b7-a8Q", "b7-a8=Q"},
        {"e7e8q", "e7e8=q"},
        {"e8=Q", "e8=Q"},
        {"Nbd7", "Nbd7"},
        {"Be4", "Be4"},
        {"a1Q", "a1=Q"},
        {"Qa1", "Qa1"},
        {"", ""},
        {"+", ""},
        {"abcdefghabcdefghQ8Q", "abcdefghabcdefghQ8Q"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        EXPECT_EQ(std::string(NormalizeMoveWord(c.word, buffer)), c.normal) << c.word;
    }
}
