/*
 * Orders UTF-8 titles through one process-wide ICU collator, opened on first use and replaced when
 * a locale is selected. CompareTitles asks the collator first and settles its ties by plain bytes,
 * while TitleSortKey yields bytes that compare as the collator would, so a sort by keys must break
 * ties by title itself to give the same order. With no collator, each key is empty and titles
 * compare by bytes alone. Keys made before a change of locale don't compare with later ones.
 */
#include "model/TitleOrder.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

namespace {

struct TCollatorClose {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using TCollatorPtr = std::unique_ptr<UCollator, TCollatorClose>;

// Locale name in ICU's form: "de_DE.UTF-8@euro" -> "de_DE"; C and POSIX -> root.
std::string IcuLocaleName(std::string_view posix)
{
    posix = posix.substr(0, posix.find_first_of(".@"));
    // Tested after the cut, so "C.UTF-8" counts as "C" too.
    if (posix == "C" || posix == "POSIX")
        return {};
    return std::string(posix);
}

TCollatorPtr OpenCollator(std::string_view posixLocale)
{
    UErrorCode status = U_ZERO_ERROR;
    TCollatorPtr c(ucol_open(IcuLocaleName(posixLocale).c_str(), &status));
    // ICU's fallback to the root locale is a warning, not a failure, so an unknown locale name
    // still gives a collator.
    if (U_FAILURE(status))
        return nullptr;
    // Tertiary strength: base letters, then accents, then case. Lower case first regardless of
    // the locale's own habit, so the tie-break is the same everywhere.
    ucol_setStrength(c.get(), UCOL_TERTIARY);
    ucol_setAttribute(c.get(), UCOL_CASE_FIRST, UCOL_LOWER_FIRST, &status);
    ucol_setAttribute(c.get(), UCOL_NORMALIZATION_MODE, UCOL_OFF, &status);
    return U_FAILURE(status) ? nullptr : std::move(c);
}

TCollatorPtr& Collator()
{
    // The environment is read once, at first use; null remains only if the root collator fails to
    // open too.
    static TCollatorPtr collator = [] {
        TCollatorPtr c = OpenCollator(EnvironmentCollationLocale());
        return c ? std::move(c) : OpenCollator("");
    }();
    return collator;
}

bool IsAscii(std::string_view s)
{
    for (const char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD, the same for collating and for keys.
void ToUtf16(std::string_view utf8, std::vector<UChar>& out)
{
    // UTF-16 never needs more units than UTF-8 has bytes: a 4-byte character takes 2 units, a
    // 3-byte one takes 1.
    out.resize(utf8.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
        static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
}

int Sign(UCollationResult r)
{
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

int CollateTitles(const UCollator* c, std::string_view a, std::string_view b)
{
    if (IsAscii(a) && IsAscii(b)) {
        // ASCII is the same in both forms: no conversion on the common path.
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(c, a.data(), static_cast<int32_t>(a.size()),
            b.data(), static_cast<int32_t>(b.size()), &status);
        if (U_SUCCESS(status))
            return Sign(r);
    }
    // Kept per thread so that repeated comparisons reuse their capacity.
    thread_local std::vector<UChar> ua, ub;
    ToUtf16(a, ua);
    ToUtf16(b, ub);
    return Sign(ucol_strcoll(
        c, ua.data(), static_cast<int32_t>(ua.size()), ub.data(), static_cast<int32_t>(ub.size())));
}

} // namespace

std::string EnvironmentCollationLocale()
{
    for (const char* name : { "LC_ALL", "LC_COLLATE", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

bool SelectTitleLocale(std::string_view posixLocale)
{
    TCollatorPtr c = OpenCollator(posixLocale);
    const bool ok = c != nullptr;
    // A failure doesn't keep the former collator: the root order takes its place.
    Collator() = ok ? std::move(c) : OpenCollator("");
    return ok;
}

std::string TitleSortKey(std::string_view title)
{
    const UCollator* c = Collator().get();
    if (!c)
        return {};
    thread_local std::vector<UChar> text;
    ToUtf16(title, text);
    // A first guess: 10 title bytes get 46. If the key needs 60, ICU returns 60 and the second
    // attempt has exactly that room.
    std::string key(title.size() * 3 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int32_t length = ucol_getSortKey(c, text.data(), static_cast<int32_t>(text.size()),
            reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (length <= static_cast<int32_t>(key.size())) {
            key.resize(length > 0 ? static_cast<size_t>(length - 1) : 0); // without its 0 byte
            return key;
        }
        key.resize(static_cast<size_t>(length));
    }
    return key;
}

int CompareTitles(std::string_view a, std::string_view b)
{
    // Only identical bytes give 0.
    if (a == b)
        return 0;
    if (const UCollator* c = Collator().get())
        if (const int r = CollateTitles(c, a, b))
            return r;
    // Titles the collator calls equal (ignorable characters, canonically equal spellings).
    return a < b ? -1 : 1;
}
