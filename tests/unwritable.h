// Ways a card file stops taking stores while a program runs, for the tests
// of both card stores.  Each bites root as well, who writes any file
// whatever its mode: a file replaced by a directory and a file removed
// together with its directory, whose stores are write errors, and a file on
// a mount made read-only (for a user without root, a file made read-only),
// whose stores are refused as stores on a read-only card file.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "child.h"
#include "platform/machine.h"
#include "platform/sjis.h"
#include "read_only.h"

struct Unwritable {
    const char* name;
    // Makes the card file `path` in its own directory `dir` unwritable;
    // false, with why, when this machine cannot.
    bool (*make)(const std::string& dir, const std::string& path, std::string* why);
    // Undoes what make did that would outlive the test (a mount).
    void (*undo)(const std::string& dir);
    bool read_only;      // the cards can still be read; a store is no write error
    const char* reason;  // of the write error, told on standard error
};

inline bool replace_by_directory(const std::string&, const std::string& path, std::string*)
{
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    return true;
}

inline bool remove_with_directory(const std::string& dir, const std::string&, std::string*)
{
    std::filesystem::remove_all(dir);
    return true;
}

inline void leave_alone(const std::string&) {}

inline const Unwritable kUnwritable[] = {
    {"replaced by a directory", replace_by_directory, leave_alone, false, "Is a directory"},
    {"removed with its directory", remove_with_directory, leave_alone, false, "No such file or directory"},
    {"made read-only", make_read_only, unmount_read_only, true, ""},
};

// What the program would print on standard error if it ended now: the end
// runs in a child process, which inherits the program's state.
inline std::string farewell_now()
{
    return in_child([] {
               pc::terminate(1);
               return 0;
           }).stderr_text;
}

// Tries a store on the card file `dir`/`file` once for each way it can
// become unwritable: `start` puts the deck there and readies the program
// before the file changes, `store` stores an edited card and checks what it
// did, told whether the file is read-only, and `still_read` checks a read
// where the file can still be read.  Afterwards the reason of a write error
// must wait for standard error; a store refused on a read-only file leaves
// nothing there.  Returns the ways this machine could not try, with why.
inline std::string try_unwritable_stores(const std::string& dir, const std::string& file,
                                         const std::function<void(const std::string& path)>& start,
                                         const std::function<void(bool read_only)>& store,
                                         const std::function<void()>& still_read)
{
    const std::string path = dir + "/" + file;
    std::string skipped;
    for (const Unwritable& way : kUnwritable) {
        SCOPED_TRACE(way.name);
        std::filesystem::create_directory(dir);
        start(path);
        pc::leave_message("");
        std::string why;
        if (!way.make(dir, path, &why)) {
            skipped += std::string(way.name) + ": " + why + "; ";
            std::filesystem::remove_all(dir);
            continue;
        }
        store(way.read_only);
        const std::string told = farewell_now();
        if (way.read_only) {
            EXPECT_EQ(told, "");
            still_read();
        } else {
            EXPECT_EQ(told, sjis::to_utf8("書き込みエラー (" + path + ") : ") + way.reason + "\n");
        }
        way.undo(dir);
        chmod(path.c_str(), 0644);
        std::filesystem::remove_all(dir);
    }
    pc::leave_message("");
    return skipped;
}
