// The machine with cardview's state as at start: its card file in a fresh
// directory, card 1 to address, an empty message and a history of card 1.
#pragma once

#include <cstring>
#include <string>

#include "card_records.h"
#include "cardview/FILE4.h"
#include "cardview/MSG.h"
#include "cardview/SHOW.h"
#include "support.h"

constexpr char kCardFile[] = "norvask.kun";

class ViewTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        std::strcpy(file_name, kCardFile);
        std::memset(data_x, 0, sizeof data_x);
        CARD = data_x;
        std::strcpy(aaa, "0000001");
        msg[0] = '\0';
        for (char* n : {OLD_NO1, OLD_NO2, OLD_NO3, OLD_NO4, OLD_NO5})
            std::strcpy(n, "0000001");
    }

    static void write_deck(const std::vector<c_data>& cards) { write_file(kCardFile, deck_bytes(cards)); }
    static std::string deck() { return file_bytes(kCardFile); }
    static std::string current_card() { return record_bytes(*CARD); }
    static void set_aaa(const char* text) { std::snprintf(aaa, sizeof aaa, "%s", text); }
};
