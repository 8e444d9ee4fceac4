#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "kestrel/sresmanager.h"

using namespace Kestrel400;

namespace {
const SResMessage kFrench[] = {
    {42505, u"Pointeur non valide."},
    {61207, u"L'utilisateur s'est d\u00e9connect\u00e9"},
};
const SResMessage kFrenchCanadian[] = {
    {42505, u"Pointeur invalide."},
};

// Installs lcid on the calling thread for the scope.
class ScopedLocale {
  public:
    explicit ScopedLocale(LCID lcid) { SResManager::ThreadInitialize(lcid, m_cookie); }
    ~ScopedLocale() { SResManager::ThreadUninitialize(m_cookie); }

  private:
    unsigned int m_cookie = 0;
};
}  // namespace

TEST(MessageTableTest, EnglishTableIsSortedAndHoldsEveryMessageTheSystemUses) {
    size_t count = 0;
    const SResMessage* messages = SResManager::EnglishMessages(&count);
    ASSERT_GT(count, 0u);
    std::set<unsigned int> ids;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_LT(messages[i - 1].id, messages[i].id) << "at " << messages[i].id;
        }
        EXPECT_NE(messages[i].text, nullptr);
        EXPECT_NE(messages[i].text[0], u'\0') << messages[i].id;
        ids.insert(messages[i].id);
    }
    const unsigned int used[] = {
        33000, 33112, 35204, 35205, 35602, 35604, 42005, 42009, 42010, 42012, 42019, 42046, 42154, 42158,
        42168, 42169, 42170, 42171, 42172, 42175, 42176, 42177, 42180, 42181, 42182, 42183, 42184, 42185,
        42186, 42190, 42191, 42192, 42196, 42198, 42200, 42208, 42227, 42242, 42251, 42252, 42253, 42256,
        42293, 42436, 42500, 42502, 42503, 42505, 42508, 46315, 46316, 46406, 46410, 46417, 46447, 46454,
        46455, 46459, 46461, 46464, 46468, 46471, 46472, 46473, 46601, 46603, 46604, 46605, 46606, 46607,
        46608, 46609, 46611, 46614, 46618, 46620, 46621, 46622, 46625, 46626, 46627, 46629, 46630, 46632,
        46633, 46635, 46639, 46640, 46642, 46654, 46656, 46701, 46702, 46913, 47305, 48067, 48068, 48069,
        48070, 48074, 48104, 48108, 48129, 49600, 49601, 49964, 49997, 49998, 49999, 50000, 50032, 50033,
        50034, 51966, 61207, 61235, 61918, 62304};
    for (unsigned int id : used) EXPECT_TRUE(ids.count(id)) << "no text for message " << id;
}

TEST(MessageTableTest, TextsThatTheSystemQuotes) {
    EXPECT_EQ(SResManager::LoadStringW(61207, 1033), u"User has logged off");
    EXPECT_EQ(SResManager::LoadStringW(42196, 1033), u"Invalid internal implementation");
    EXPECT_EQ(SResManager::LoadStringW(42169, 1033), u"Batch is already active.");
    EXPECT_EQ(SResManager::LoadStringW(33000, 1033), u"%1");
}

TEST(MessageTableTest, LookupInTheThreadLocaleFallsBackToEnglish) {
    SResManager::AddMessageTable(0x040C, kFrench, 2);
    SResManager::AddMessageTable(0x0C0C, kFrenchCanadian, 1);
    struct Case {
        LCID installed;  // 0: none
        LCID asked;
        unsigned int id;
        const char16_t* text;
    } cases[] = {
        {0, 0x040C, 42505, u"Pointeur non valide."},
        {0, 0x0C0C, 42505, u"Pointeur invalide."},                        // the exact language first
        {0, 0x0C0C, 61207, u"L'utilisateur s'est d\u00e9connect\u00e9"},  // then its primary language
        {0, 0x080C, 42505, u"Pointeur non valide."},                      // a French without its own table
        {0, 0x040C, 42196, u"Invalid internal implementation"},           // then English
        {0, 0x0407, 42505, u"Invalid pointer."},                          // no German table
        {0, 1024, 42505, u"Invalid pointer."},                            // the user default reads English
        {0x040C, 0, 42505, u"Pointeur non valide."},                      // 0 asks the thread's locale
        {0x0409, 0, 61207, u"User has logged off"},
        {0x040C, 0x0409, 42505, u"Invalid pointer."},  // an explicit locale wins
        {0, 0x040C, 1, u""},                           // no table has it
    };
    for (const Case& c : cases) {
        unsigned int cookie = 0;
        if (c.installed) SResManager::ThreadInitialize(c.installed, cookie);
        EXPECT_EQ(SResManager::LoadStringW(c.id, c.asked), c.text)
            << c.installed << " " << c.asked << " " << c.id;
        if (c.installed) SResManager::ThreadUninitialize(cookie);
    }
    SWCharString untouched(u"keep");
    EXPECT_FALSE(SResManager::FindString(1, 1033, untouched));
    EXPECT_EQ(untouched, u"keep");

    // The locale is the calling thread's only.
    ScopedLocale french(0x040C);
    std::thread([] { EXPECT_EQ(SResManager::LoadStringW(42505), u"Invalid pointer."); }).join();
    EXPECT_EQ(SResManager::LoadStringW(42505), u"Pointeur non valide.");
    SResManager::RemoveMessageTable(0x040C);
    SResManager::RemoveMessageTable(0x0C0C);
    EXPECT_EQ(SResManager::LoadStringW(42505), u"Invalid pointer.");
}

TEST(MessageTableTest, FillMessage) {
    SIArray<SWCharString> params;
    EXPECT_EQ(SResManager::FillMessage(u"a %1 b", params), u"a  b");  // a missing parameter is empty
    params.Add(u"one");
    params.Add(u"two");
    EXPECT_EQ(SResManager::FillMessage(u"%2 %1 %1", params), u"two one one");
    EXPECT_EQ(SResManager::FillMessage(u"100%% %x %", params), u"100% %x %");
    for (int i = 3; i <= 10; ++i)
        params.Add(SWCharString(u"p") + SWCharString(std::u16string(1, u'0' + i % 10)));
    EXPECT_EQ(SResManager::FillMessage(u"%10|%1", params), u"p0|one");
    // A parameter's own % signs are not read again.
    SIArray<SWCharString> tricky;
    tricky.Add(u"%1");
    EXPECT_EQ(SResManager::FillMessage(u"[%1]", tricky), u"[%1]");
}
