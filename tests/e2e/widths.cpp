/*
 * Measures characters by calling wcwidth under a locale switched in for that one call, and builds
 * the environment that makes tmux use the matching locale. Both paths take the wide locale's
 * directory from wide_locale_dir, which runs its script on first need, so narrow queries never
 * start it. Opened locales are kept for the life of the process.
 */
#include "widths.h"

#include <locale.h>
#include <wchar.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "process.h"

namespace e2e {
namespace {

const char* const kNarrowLocale = "C.UTF-8";
const char* const kWideLocale = "en_US.UTF-8";  // the name tmux asks for first

// newlocale reads LOCPATH from the environment, so the wide locale is
// opened with LOCPATH set for the moment of the call.
locale_t open_locale(Widths widths)
{
    // A copy, since setenv may invalidate getenv's pointer; the optional tells an unset LOCPATH
    // from an empty one.
    std::optional<std::string> saved;
    if (const char* old = std::getenv("LOCPATH"))
        saved = old;
    if (widths == Widths::wide)
        setenv("LOCPATH", wide_locale_dir().c_str(), 1);
    else
        unsetenv("LOCPATH");
    const char* name = widths == Widths::wide ? kWideLocale : kNarrowLocale;
    locale_t loc = newlocale(LC_CTYPE_MASK, name, locale_t(0));
    if (saved)
        setenv("LOCPATH", saved->c_str(), 1);
    else
        unsetenv("LOCPATH");
    // Tested only after LOCPATH is restored, so the throw leaves the environment as it was.
    if (loc == locale_t(0))
        throw std::runtime_error(std::string("cannot open the locale ") + name);
    return loc;
}

}  // namespace

const char* to_string(Widths widths)
{
    return widths == Widths::wide ? "wide" : "narrow";
}

const std::string& wide_locale_dir()
{
    // If the script fails, the throw leaves dir uninitialised and the next call runs it again.
    static const std::string dir = [] {
        std::string out = std::string(BUILD_DIR) + "/wide-locale";
        std::string script = std::string(SOURCE_DIR) + "/tests/e2e/make_wide_locale.sh";
        ProcessResult r = run_process({"sh", script, out}, environment_with({}));
        if (r.status != 0)
            throw std::runtime_error("make_wide_locale.sh failed (status " +
                                     std::to_string(r.status) + "):\n" + r.output);
        return out;
    }();
    return dir;
}

std::vector<std::string> locale_environment(Widths widths)
{
    if (widths == Widths::wide)
        return {std::string("LANG=") + kWideLocale, std::string("LC_ALL=") + kWideLocale,
                "LOCPATH=" + wide_locale_dir()};
    return {std::string("LANG=") + kNarrowLocale, std::string("LC_ALL=") + kNarrowLocale};
}

int columns_of(char32_t ch, Widths widths)
{
    static const locale_t narrow = open_locale(Widths::narrow);
    static locale_t wide = locale_t(0);
    if (widths == Widths::wide && wide == locale_t(0))
        wide = open_locale(Widths::wide);
    // uselocale affects the calling thread alone, and the old locale goes back right after the
    // measurement.
    locale_t old = uselocale(widths == Widths::wide ? wide : narrow);
    int w = wcwidth(static_cast<wchar_t>(ch));
    uselocale(old);
    // wcwidth gives -1 for unprintable characters, which become 1; a 0, as for combining marks,
    // stays 0.
    return w < 0 ? 1 : w;
}

}  // namespace e2e
