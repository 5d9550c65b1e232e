#include "text/pinyin.h"

#include "text/gb18030.h"

namespace vorda::text {

namespace {

#include "text/pinyin_tables.inc"

bool isTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view pinyinReadings(std::string_view ch) {
    if (ch.size() < 2) return {};
    const auto lead = static_cast<unsigned char>(ch[0]), trail = static_cast<unsigned char>(ch[1]);
    if (!isLeadByte(lead) || !isTrailByte(trail)) return {};
    return kPinyinSets + kPinyinOfTwoByte[(lead - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41)];
}

PinyinQuery::PinyinQuery(std::string_view typed) : size_(typed.size()) {
    if (typed.empty() || typed.size() > kMaxTyped) return;
    for (std::size_t i = 0; i < typed.size();) {
        const std::size_t len = charLength(typed, i);
        if (len == 1) {
            const char c = fold(typed[i]);
            at_[static_cast<unsigned char>(c)] |= std::uint64_t{1} << i;
            if (c >= 'a' && c <= 'z') usable_ = true;
        } else {
            wide_.push_back({std::string(typed.substr(i, len)), i});
        }
        i += len;
    }
}

bool PinyinQuery::matches(std::string_view name) const {
    if (!usable_) return false;
    const std::uint64_t done = std::uint64_t{1} << size_;
    // Where in the typed text a match that began at an earlier character has
    // come to: without a reading used so far (plain), or with one (read).
    std::uint64_t plain = 0, read = 0;
    for (std::size_t i = 0; i < name.size();) {
        // Without a reading used, only a Chinese character ahead can make a
        // match, and only the last size_ characters before it count.
        if (read == 0 && static_cast<unsigned char>(name[i]) < 0x80) {
            std::size_t j = i;
            while (j < name.size() && static_cast<unsigned char>(name[j]) < 0x80) ++j;
            if (j == name.size()) return false;
            if (j - i > size_) {
                i = j - size_;
                plain = 0;
            }
        }
        const std::size_t len = static_cast<unsigned char>(name[i]) < 0x80 ? 1 : charLength(name, i);
        plain |= 1;  // a match may begin at this character
        std::uint64_t nextPlain = 0, nextRead = 0;
        if (len == 1) {
            // Letters without case, the rest exactly.
            const std::uint64_t same = at_[static_cast<unsigned char>(fold(name[i]))];
            nextPlain = (plain & same) << 1;
            nextRead = (read & same) << 1;
        } else {
            const std::string_view ch = name.substr(i, len);
            for (const Wide& w : wide_)
                if (w.bytes == ch) {
                    nextPlain |= ((plain >> w.position) & 1) << (w.position + len);
                    nextRead |= ((read >> w.position) & 1) << (w.position + len);
                }
            // Any first letters of any of its readings, from anywhere reached so far.
            const std::string_view readings = len == 2 ? pinyinReadings(ch) : std::string_view{};
            const std::uint64_t from = plain | read;
            for (std::size_t r = 0; r < readings.size(); ++r) {
                std::uint64_t reached = from;
                for (; r < readings.size() && readings[r] != ' '; ++r) {
                    reached = (reached & at_[static_cast<unsigned char>(readings[r])]) << 1;
                    if (!reached) break;
                    nextRead |= reached;
                }
                while (r < readings.size() && readings[r] != ' ') ++r;
            }
        }
        if (nextRead & done) return true;
        plain = nextPlain;
        read = nextRead;
        i += len;
    }
    return false;
}

}  // namespace vorda::text
