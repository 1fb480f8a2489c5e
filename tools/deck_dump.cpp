// The dump: a card file described record by record, in the format the
// parser reads.
#include "tools/deck_dump.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/whole_file.h"
#include "tools/deck.h"
#include "tools/deck_codec.h"
#include "tools/deck_files.h"
#include "tools/deck_read.h"

namespace deck {
namespace {

using Field = card_field;

// What a field stores before its closing NUL: its text, and after a NUL
// whatever an earlier, longer text left there, without the NULs at its end.
std::string_view stored_of(const Record& r, const Field& f)
{
    std::string_view all(r.data() + f.offset, f.width - 1);
    while (!all.empty() && all.back() == '\0')
        all.remove_suffix(1);
    return all;
}

// A number field as the description writes it: the number without its
// leading zeros when the field is seven digits, the quoted text otherwise.
std::string describe_number(std::string_view text)
{
    if (const auto n = seven_digit_number(text))
        return std::to_string(*n);
    std::string quoted = shown(text);
    return quoted.front() == '"' ? quoted : "\"" + quoted + "\"";
}

void dump_choice(std::string& out, const Record& r, const Record& blank, int k)
{
    const auto differs = [&](const Field& f) { return stored_of(r, f) != stored_of(blank, f); };
    const Field* const lines[] = {&text_line_field(k, 1), &text_line_field(k, 2)};
    if (!differs(next_card_field(k)) && !differs(*lines[0]) && !differs(*lines[1]) &&
        !differs(doc_name_field(k)) && !differs(exe_name_field(k)))
        return;
    out += "choice " + std::to_string(k) + " -> " + describe_number(stored_of(r, next_card_field(k))) + "\n";
    // A second line alone still needs the first written out to keep its place.
    const int last_line = differs(*lines[1]) ? 2 : differs(*lines[0]) ? 1 : 0;
    for (int line = 0; line < last_line; ++line)
        out += "  text " + shown(stored_of(r, *lines[line])) + "\n";
    if (differs(doc_name_field(k)))
        out += "  doc  " + shown(stored_of(r, doc_name_field(k))) + "\n";
    if (differs(exe_name_field(k)))
        out += "  exec " + shown(stored_of(r, exe_name_field(k))) + "\n";
}

// Describes a card file record by record, as it is read: the cards in the
// order of their places, a run of NUL places as one line, and nothing for
// a blank card, which the build puts into a gap by itself.
class Dumper {
public:
    explicit Dumper(long places) : places_(places) {}

    // The record at `place`, all 660 bytes of it but at the end of the file.
    void record(long place, std::string_view bytes)
    {
        if (bytes.size() == kRecordSize && bytes.find_first_not_of('\0') == std::string_view::npos) {
            unwritten(place, place);
            return;
        }
        end_unwritten();
        Record r{};
        std::copy(bytes.begin(), bytes.end(), r.begin());
        // The programs read every field only up to its last byte.
        for (const Field& f : CARD_FIELDS)
            r[f.offset + f.width - 1] = '\0';
        const Record blank = blank_record(place);
        // Only the last place must be named so that the file keeps its length.
        if (r == blank && place < places_)
            return;
        separate();
        out_ += "card " + std::to_string(place) + "\n";
        if (bytes.size() < kRecordSize)
            out_ += "# the file ends inside this card, after " + std::to_string(bytes.size()) +
                    " of its 660 bytes\n";
        const auto line = [&](const char* keyword, const Field& f, auto shown) {
            if (stored_of(r, f) != stored_of(blank, f))
                out_ += std::string(keyword) + " " + shown(stored_of(r, f)) + "\n";
        };
        line("number", card_no_field(), describe_number);
        line("title", title_field(), shown);
        line("date", date_field(), shown);
        for (int k = 1; k <= 5; ++k)
            dump_choice(out_, r, blank, k);
    }

    // Places first..last of NUL bytes alone.
    void unwritten(long first, long last)
    {
        if (run_first_ == 0)
            run_first_ = first;
        run_last_ = last;
    }

    // What has been described so far, taken out.
    std::string take()
    {
        std::string out;
        out.swap(out_);
        return out;
    }

    std::string finish()
    {
        end_unwritten();
        return take();
    }

private:
    void separate()
    {
        if (described_)
            out_ += "\n";
        described_ = true;
    }

    void end_unwritten()
    {
        if (run_first_ == 0)
            return;
        separate();
        out_ += "unwritten " + std::to_string(run_first_);
        if (run_last_ > run_first_)
            out_ += "-" + std::to_string(run_last_);
        out_ += "\n";
        run_first_ = 0;
    }

    long places_;
    long run_first_ = 0, run_last_ = 0;
    bool described_ = false;
    std::string out_;
};

}  // namespace

std::string dump(std::string_view file_bytes)
{
    const long places = static_cast<long>((file_bytes.size() + kRecordSize - 1) / kRecordSize);
    Dumper dumper(places);
    for (long i = 0; i < places; ++i)
        dumper.record(i + 1, file_bytes.substr(static_cast<std::size_t>(i) * kRecordSize, kRecordSize));
    return dumper.finish();
}

std::string dump_file(int fd, const std::string& path, std::ostream& out)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return cannot("read", path);
    if (!S_ISREG(st.st_mode)) {
        std::string error;
        const std::optional<std::string> bytes = read_and_close(::dup(fd), path, error);
        if (!bytes)
            return error;
        out << dump(*bytes);
        return out ? std::string() : cannot("write the description of", path);
    }
    const off_t size = st.st_size;
    const long places = static_cast<long>((size + kRecordSize - 1) / kRecordSize);
    Dumper dumper(places);
    std::vector<char> buf(kChunkRecords * kRecordSize);
    for (off_t at = 0; at < size;) {
        // A hole reads as NUL bytes: the records wholly inside it need no read.
        off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            data = errno == ENXIO ? size : at;
        if (const off_t skipped = data - at; skipped >= kRecordSize) {
            const long first = static_cast<long>(at / kRecordSize) + 1;
            const long records = static_cast<long>(skipped / kRecordSize);
            dumper.unwritten(first, first + records - 1);
            at += static_cast<off_t>(records) * kRecordSize;
            continue;
        }
        const long n = pc::read_at(fd, buf.data(), buf.size(), static_cast<std::uint64_t>(at));
        if (n < 0)
            return cannot("read", path);
        if (n == 0)
            break;
        for (long i = 0; i < n; i += kRecordSize)
            dumper.record(static_cast<long>(at / kRecordSize + i / kRecordSize) + 1,
                          std::string_view(buf.data() + i, std::min<long>(kRecordSize, n - i)));
        at += n;
        out << dumper.take();
        if (!out)
            return cannot("write the description of", path);
    }
    out << dumper.finish();
    return out ? std::string() : cannot("write the description of", path);
}

}  // namespace deck
