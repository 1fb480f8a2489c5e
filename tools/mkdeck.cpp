// mkdeck: builds a card file from a readable description, shows a card file
// as such a description, converts documents to Shift-JIS for the cards to
// show, and keeps a deck healthy: it checks a card file, draws its map and
// publishes it as web pages.  The description format lives in deck_parse.cpp, the
// reading of a card file in deck_read.cpp, and each of the three deck verbs
// in a file of its own.

#include "tools/deck.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/whole_file.h"
#include "tools/deck_check.h"
#include "tools/deck_codec.h"
#include "tools/deck_dump.h"
#include "tools/deck_files.h"
#include "tools/deck_html.h"
#include "tools/deck_interrupt.h"
#include "tools/deck_map.h"
#include "tools/deck_parse.h"
#include "tools/deck_read.h"
#include "tools/deck_usage.h"

namespace {

constexpr const char* kUsage =
    "usage: mkdeck DESCRIPTION CARDFILE   build a card file (DESCRIPTION - reads standard input)\n"
    "       mkdeck --dump CARDFILE        print a card file as a description\n"
    "       mkdeck --sjis TEXT OUTFILE    convert a UTF-8 text file to Shift-JIS\n"
    "       mkdeck --check CARDFILE [--documents DIR] [--json]\n"
    "                                     check a card file: damaged records, links that\n"
    "                                     lead nowhere, unreachable cards, missing documents\n"
    "       mkdeck --map CARDFILE [--svg FILE]\n"
    "                                     the deck's map as a Graphviz graph, or drawn as SVG\n"
    "       mkdeck --html CARDFILE DIR [--documents DIR]\n"
    "                                     publish the deck as web pages in DIR\n"
    "       mkdeck --help                 show this and the description format\n";

// The exit statuses: a clean deck or work done; findings of --check, or
// work that failed; a call that is wrong, or a card file or documents'
// directory that cannot be read.
constexpr int kClean = 0, kFindings = 1, kFailed = 1, kBadCall = 2;

void say(const std::string& message) { std::cerr << "mkdeck: " << message << "\n"; }

[[noreturn]] void fail(const std::string& message)
{
    say(message);
    std::exit(kFailed);
}

[[noreturn]] void usage()
{
    std::cerr << kUsage;
    std::exit(kBadCall);
}

// Writes `text` to standard output; false, and said, when it could not all
// be written (a full disk, a closed pipe).
bool emit(std::string_view text, const char* what)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    say(std::string("cannot write ") + what + ": " + std::strerror(errno));
    return false;
}

// A description or a text may come from a pipe; "-" is standard input.
std::string read_all(const std::string& path)
{
    std::string error;
    std::optional<std::string> bytes =
        path == "-" ? deck::read_and_close(::dup(STDIN_FILENO), "<stdin>", error)
                    : deck::read_file(path, error, pc::Source::stream);
    if (!bytes)
        fail(error);
    return std::move(*bytes);
}

void write_atomically(const std::string& path, const std::string& bytes)
{
    if (const std::string error = deck::write_atomically(path, bytes); !error.empty())
        fail(error);
}

std::string where(const std::string& path, const deck::ParseError& e)
{
    return (path == "-" ? std::string("<stdin>") : path) + ":" + std::to_string(e.line) + ": " +
           e.message;
}

int build(const std::string& description_path, const std::string& out_path)
{
    const deck::ParseResult result = deck::parse(read_all(description_path));
    if (result.error)
        fail(where(description_path, *result.error));
    const std::string error = deck::replace_through_temp(
        out_path, [&](int fd, const std::string&) { return deck::write_card_file(fd, out_path, result); });
    if (!error.empty())
        fail(error);
    return 0;
}

std::unique_ptr<deck::CardFile> open_deck(const std::string& path)
{
    std::string error;
    auto file = deck::CardFile::open(path, error);
    if (!file)
        say(error);
    return file;
}

// A card file is described as it is read, passing over its holes, so that
// one of millions of places, most of them unwritten, never stands whole in
// memory; the description is written out once the store's lock is let go,
// so that a slow reader of it never holds up a store.
int dump(const std::string& card_file)
{
    std::string error;
    const int fd = deck::open_card_file_shared(card_file, error);
    if (fd < 0) {
        say(error);
        return kBadCall;
    }
    std::ostringstream description;
    error = deck::dump_file(fd, card_file, description);
    ::close(fd);
    if (!error.empty()) {
        say(error);
        return kBadCall;
    }
    return emit(description.view(), "the description") ? kClean : kFailed;
}

int convert(const std::string& in_path, const std::string& out_path)
{
    const deck::ConvertResult result = deck::to_shift_jis(read_all(in_path));
    if (result.error)
        fail(where(in_path, *result.error));
    write_atomically(out_path, result.bytes);
    return 0;
}

// The words after a deck verb: the files it names, and the options it
// takes, each given at most once and in any order; an option given twice
// is refused, as no one can tell which of the two was meant.
struct Arguments {
    std::vector<std::string> files;
    std::string documents, svg;
    bool json = false;
};

std::optional<Arguments> arguments(int argc, char** argv, std::string_view allowed)
{
    Arguments a;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        const bool takes_value = word == "--documents" || word == "--svg";
        if (!word.empty() && word[0] == '-' && allowed.find(word + " ") == std::string_view::npos)
            return std::nullopt;
        if (takes_value && i + 1 == argc)
            return std::nullopt;
        std::string* value = word == "--documents" ? &a.documents : word == "--svg" ? &a.svg : nullptr;
        if (value != nullptr) {
            if (!value->empty())
                return std::nullopt;
            *value = argv[++i];
            if (value->empty())
                return std::nullopt;
        } else if (word == "--json") {
            if (a.json)
                return std::nullopt;
            a.json = true;
        } else {
            a.files.push_back(word);
        }
    }
    return a;
}

// The documents of a deck lie beside its card file unless said otherwise.
std::optional<deck::Documents> documents(const Arguments& a)
{
    const std::size_t slash = a.files[0].rfind('/');
    const std::string dir = !a.documents.empty() ? a.documents
                            : slash == std::string::npos ? "."
                            : slash == 0                 ? "/"
                                                         : a.files[0].substr(0, slash);
    std::string error;
    auto found = deck::Documents::open(dir, error);
    if (!found)
        say(error);
    return found;
}

// The findings are written out once the store's lock is let go.
int check(const Arguments& a)
{
    std::string error;
    auto file = deck::RecordStream::open(a.files[0], error);
    if (!file)
        say(error);
    const auto docs = file ? documents(a) : std::nullopt;
    if (!docs)
        return kBadCall;
    deck::CheckResult result = deck::check(*file, *docs);
    file.reset();
    if (!result.error.empty()) {
        say(result.error);
        return kBadCall;
    }
    std::vector<deck::Finding>& findings = result.findings;
    if (auto journal = deck::journal_finding(a.files[0]))
        findings.insert(findings.begin(), *journal);
    std::string out;
    for (const deck::Finding& f : findings)
        out += (a.json ? deck::finding_json(f) : deck::finding_line(f)) + "\n";
    if (!a.json)
        out += std::to_string(result.stored) + " cards, " + std::to_string(findings.size()) +
               " findings\n";
    if (!emit(out, "the findings"))
        return kBadCall;
    return findings.empty() ? kClean : kFindings;
}

int map(const Arguments& a)
{
    const auto file = open_deck(a.files[0]);
    if (!file)
        return kBadCall;
    const std::string graph = deck::map_dot(*file, false);
    if (a.svg.empty())
        return emit(graph, "the map") ? kClean : kFailed;
    if (const std::string error = deck::render_svg(graph, a.svg, deck::kMapLimits); !error.empty())
        fail(error);
    return 0;
}

// The site is named after the card file.  A map that dot could not draw
// fails the call once the rest of the site is written; a deck too large for
// a whole map, or no Graphviz, is only said.
int html(const Arguments& a)
{
    const auto file = open_deck(a.files[0]);
    const auto docs = file ? documents(a) : std::nullopt;
    if (!docs)
        return kBadCall;
    const std::string& path = a.files[0];
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const deck::SiteResult result = deck::write_site(*file, name, *docs, a.files[1], ::isatty(STDERR_FILENO) == 1);
    for (const std::string& note : result.notes)
        say(note);
    if (!result.error.empty())
        fail(result.error);
    return result.map_failed ? kFailed : kClean;
}

// A deck verb, the options it allows and the number of files it names.
struct Verb {
    std::string_view name;
    std::string_view options;  // each followed by a blank
    std::size_t files;
    int (*run)(const Arguments&);
};

constexpr Verb kVerbs[] = {
    {"--check", "--documents --json ", 1, check},
    {"--map", "--svg ", 1, map},
    {"--html", "--documents ", 2, html},
};

}  // namespace

int main(int argc, char** argv)
{
    deck::clean_up_on_interrupt();
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h"))
        return emit(std::string(kUsage) + "\n" + std::string(deck::usage_text()), "the usage") ? kClean : kFailed;
    for (const Verb& verb : kVerbs) {
        if (first != verb.name)
            continue;
        const auto a = arguments(argc, argv, verb.options);
        if (!a || a->files.size() != verb.files)
            usage();
        return verb.run(*a);
    }
    if (argc == 3 && first == "--dump")
        return dump(argv[2]);
    if (argc == 4 && first == "--sjis")
        return convert(argv[2], argv[3]);
    if (argc == 3 && (first.empty() || first[0] != '-' || first == "-"))
        return build(argv[1], argv[2]);
    usage();
}
