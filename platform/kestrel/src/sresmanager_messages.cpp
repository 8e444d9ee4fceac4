// The resource manager's message tables and their look-up.
#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "kestrel/sresmanager.h"

namespace Kestrel400 {
namespace {

// Looks up a message in a fixed order: the table added for the exact language, then added tables
// sharing its primary language, then the English messages, where neutral and English requests go
// directly. Added tables live in one process-wide map behind a reader-writer lock, so look-ups can
// run side by side while adding or removing excludes them. Filling in placeholders is a separate
// step on text already fetched.
constexpr LANGID kEnglish = 0x0409;

// Borrows the array given to AddMessageTable, which must stay alive while it is registered.
struct Table {
    const SResMessage* messages;
    size_t count;
};

struct Tables {
    std::shared_mutex mutex;
    std::map<LANGID, Table> byLanguage;  // the tables added besides English
};
Tables& AddedTables() {
    static Tables* tables = new Tables;  // used until the process ends
    return *tables;
}

// Binary search, so messages must be sorted by ascending id. lower_bound stops at the first id not
// below the key, hence the equality test: with ids 10 and 20, a search for 15 lands on 20 and
// gives null.
const char16_t* FindIn(const Table& table, unsigned int id) {
    const SResMessage* end = table.messages + table.count;
    const SResMessage* it = std::lower_bound(
        table.messages, end, id, [](const SResMessage& m, unsigned int key) { return m.id < key; });
    return it != end && it->id == id ? it->text : nullptr;
}

// The locale-neutral identifiers (user default, system default, invariant)
// have no table of their own: they read English.
bool IsNeutral(LANGID language) {
    return language == 0 || language == 0x0400 || language == 0x0800 || language == 0x007F;
}

}  // namespace

bool SResManager::FindString(unsigned int id, LCID lcid, SWCharString& text) {
    // Zero asks for the thread's locale; with none installed and the default unchanged that is
    // 1024 (0x0400), which is neutral and reads English.
    if (lcid == 0) lcid = GetThreadLocale();
    const LANGID language = static_cast<LANGID>(lcid & 0xFFFF);
    if (!IsNeutral(language) && language != kEnglish) {
        Tables& tables = AddedTables();
        std::shared_lock<std::shared_mutex> lock(tables.mutex);
        if (!tables.byLanguage.empty()) {
            const auto exact = tables.byLanguage.find(language);
            if (exact != tables.byLanguage.end()) {
                if (const char16_t* found = FindIn(exact->second, id)) {
                    text = SWCharString(found);
                    return true;
                }
            }
            for (const auto& [other, table] : tables.byLanguage) {
                // The low ten bits are the primary language: 0x0C07 and 0x0407 both give 0x007, so
                // one can stand in for the other. Map order makes the lowest LANGID that has the
                // id win.
                if (other == language || (other & 0x3FF) != (language & 0x3FF)) continue;
                if (const char16_t* found = FindIn(table, id)) {
                    text = SWCharString(found);
                    return true;
                }
            }
        }
    }
    size_t count = 0;
    const SResMessage* english = EnglishMessages(&count);
    if (const char16_t* found = FindIn(Table{english, count}, id)) {
        text = SWCharString(found);
        return true;
    }
    return false;
}

SWCharString SResManager::LoadStringW(unsigned int id, LCID lcid) {
    SWCharString text;
    FindString(id, lcid, text);
    return text;
}

SWCharString SResManager::FillMessage(const SWCharString& text, const SIArray<SWCharString>& params) {
    SWCharString out;
    out.reserve(text.length());
    const size_t length = text.length();
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (unit != u'%' || i + 1 >= length) {
            out += unit;
            continue;
        }
        const char16_t next = text[i + 1];
        if (next == u'%') {
            out += u'%';
            ++i;
        } else if (next >= u'1' && next <= u'9') {
            size_t n = next - u'0';
            ++i;
            // Takes at most two digits: %123 is parameter 12 followed by a literal 3.
            if (i + 1 < length && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
                n = n * 10 + (text[i + 1] - u'0');
                ++i;
            }
            // A placeholder without a matching parameter vanishes from the output.
            if (n <= params.size()) out += params[n - 1];
        } else {
            out += unit;
        }
    }
    return out;
}

void SResManager::AddMessageTable(LANGID language, const SResMessage* messages, size_t count) {
    Tables& tables = AddedTables();
    std::unique_lock<std::shared_mutex> lock(tables.mutex);
    tables.byLanguage[language] = Table{messages, count};
}

void SResManager::RemoveMessageTable(LANGID language) {
    Tables& tables = AddedTables();
    std::unique_lock<std::shared_mutex> lock(tables.mutex);
    tables.byLanguage.erase(language);
}

}  // namespace Kestrel400
