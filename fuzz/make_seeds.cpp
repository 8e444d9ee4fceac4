// Writes the seed corpora of the query reply, listing, file repository URL,
// logon token and serialised session targets, each input made by the code
// that writes such a thing (the stubs' marshalling, the property bags, the
// token joiner). Run once after a change of their forms:
//   build-fuzz/fuzz/make_seeds fuzz/corpus
// and check the files in.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "any_codec.h"
#include "broker/wide_string.h"
#include "names.h"
#include "plxhelper/wire_object.h"
#include "session/info_session.h"
#include "session/logon_token.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CWireObject;

namespace {

std::filesystem::path g_root;

// A seed already there under the same name is replaced, so a rerun refreshes the corpus; seeds no
// longer written here stay in the folder. Binary mode keeps the bytes as they are.
void Write(const char* corpus, const char* name, const std::string& bytes) {
    const std::filesystem::path dir = g_root / corpus;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Low byte first, the reverse of FuzzInput::Utf16, with which the URL and token targets read: "Ü"
// (U+00DC) becomes DC 00.
std::string Utf16(const SWCharString& text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// The code sets must be in place before marshalling, as wide strings are converted through them.
// The stream writes the byte order octet first, which is where FuzzInput::FromCdr starts reading.
// The length is passed with the buffer because the bytes can contain zeros.
template <class T>
std::string Cdr(const T& value) {
    Plxlibhelper400::EnsureAnyCodeSets();
    cdrEncapsulationStream s(static_cast<CORBA::ULong>(0), static_cast<CORBA::Boolean>(1));
    value >>= s;
    return std::string(static_cast<const char*>(s.bufPtr()), s.bufSize());
}

// The bags arrive as text and are copied with string_dup, whose result the member then owns.
// Parent, type, options and time stamp are the same in every record.
PLX_PLXi_info_wire_ob3 Record(CORBA::ULong id, const std::u16string& name, const std::string& bag,
                              const std::string& scheduling = "", const std::string& processing = "") {
    PLX_PLXi_info_wire_ob3 r;
    r.uid = id;
    r.parentId = 1;
    r.name = Broker::NewCorbaWString(name);
    r.objType = 1;
    r.options = 0;
    r.lastTimeStamp = 7;
    r.propBag = CORBA::string_dup(bag.c_str());
    r.scheduleInfo = CORBA::string_dup(scheduling.c_str());
    r.processingInfo = CORBA::string_dup(processing.c_str());
    return r;
}

// A negative rank leaves property 4200 out, so a bag without one can be made; a rank of 0 would be
// written.
std::string ObjectBag(int32_t id, const std::u16string& name, int32_t rank) {
    CWireObject bag(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    bag.SetPropLong(2, id);
    bag.SetPropString(3, SWCharString(name));
    if (rank >= 0) bag.SetPropLong(4200, rank);
    bag.CleanupDirtyProperties();
    return bag.MakeURLA();
}

// The order row of a query sorted by one key, with the total count.
PLX_PLXi_info_wire_ob3 OrderRow(const std::u16string& key, int32_t direction, int32_t total) {
    CWireObject row(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    // Holds the direction under the property id that the key looks up to; it then travels inside
    // row as text, in property 74.
    CWireObject directions(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    PLX_SeqNames names;
    names.length(1);
    names[0] = Broker::NewCorbaWString(key);
    directions.SetPropLong(CWireObject::LookupProperty(SWCharString(key)), direction);
    CORBA::Any any;
    any <<= names;
    row.SetPropAny(71, any);
    row.SetPropString(74, SWCharString(directions.MakeURLA()));
    row.SetPropLong(501, total);
    row.CleanupDirtyProperties();
    // Id 0 and an empty name set this row apart from the object records, which the seeds number
    // from 1.
    return Record(0, u"", row.MakeURLA());
}

PLX_PLXi_InfoWireObjects3 Batch(const std::vector<PLX_PLXi_info_wire_ob3>& records) {
    PLX_PLXi_InfoWireObjects3 batch;
    batch.length(static_cast<CORBA::ULong>(records.size()));
    for (CORBA::ULong i = 0; i < batch.length(); ++i) batch[i] = records[i];
    return batch;
}

void QueryReplies() {
    Write("query_reply", "empty", Cdr(Batch({})));
    Write("query_reply", "objects",
          Cdr(Batch({Record(5, u"Sales", ObjectBag(5, u"Sales", 2)), Record(6, u"Übersicht", ObjectBag(6, u"Übersicht", 1))})));
    // The order row comes first, and its total of 2 matches the two objects after it. The second
    // object has no rank.
    Write("query_reply", "ordered",
          Cdr(Batch({OrderRow(u"SI_NAME", 1, 2), Record(1, u"b", ObjectBag(1, u"b", 2)),
                     Record(2, u"a", ObjectBag(2, u"a", -1))})));
    CWireObject scheduling(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
    scheduling.SetPropLong(1, 3);
    scheduling.SetPropString(2, SWCharString(u"every day"));
    scheduling.CleanupDirtyProperties();
    Write("query_reply", "scheduled",
          Cdr(Batch({Record(9, u"job", ObjectBag(9, u"job", 1), scheduling.MakeURLA(), ObjectBag(1, u"p", -1))})));
    // A good record stands next to one whose bag is a literal with no closing brace, so one reply
    // holds both.
    Write("query_reply", "refused_record",
          Cdr(Batch({Record(2, u"good", ObjectBag(2, u"good", 1)), Record(3, u"bad", "PB3{2=l3;")})));
    Write("query_reply", "repeated_id",
          Cdr(Batch({Record(1, u"first", ObjectBag(1, u"first", 1)), Record(1, u"again", ObjectBag(1, u"again", 2))})));
}

PLX::PLXfs::FileProp Entry(const std::u16string& name, CORBA::Long attributes, CORBA::Long size) {
    PLX::PLXfs::FileProp p;
    p.m_filename = Broker::NewCorbaWString(name);
    p.m_attr = attributes;
    p.m_size = size;
    return p;
}

void Listings() {
    const auto listing = [](const std::vector<PLX::PLXfs::FileProp>& entries) {
        PLX::PLXfs::FilePropSeq seq;
        seq.length(static_cast<CORBA::ULong>(entries.size()));
        for (CORBA::ULong i = 0; i < seq.length(); ++i) seq[i] = entries[i];
        return Cdr(seq);
    };
    Write("frs_listing", "empty", listing({}));
    Write("frs_listing", "files_and_folder",
          listing({Entry(u"report.rpt", 0, 1024), Entry(u"sub", 1, 0), Entry(u"Übersicht.txt", 0, 7)}));
    // Dot names, both kinds of slash and an empty name: the listing target traps if
    // IsSafeEntryName accepts one whose native path then leaves the folder.
    Write("frs_listing", "unsafe_names",
          listing({Entry(u"..", 1, 0), Entry(u"a/b", 0, 1), Entry(u"c\\d", 0, 1), Entry(u".", 1, 0), Entry(u"", 0, 0)}));
}

void Urls() {
    const char16_t* urls[] = {u"frs://Input/a/b/c.rpt", u"frs://Output/", u"FRS://Server", u"frs:///no-server",
                              u"frs://Input/dir/", u"file:///etc/passwd"};
    int n = 0;
    // Seeds are named by position, url1 to url6, so a URL added in the middle would rename those
    // after it; add new ones at the end.
    for (const char16_t* url : urls) Write("frs_url", ("url" + std::to_string(++n)).c_str(), Utf16(SWCharString(url)));
}

void Tokens() {
    const auto made = [](const char16_t* cms, const char16_t* text) {
        return Utf16(IntLogonToken_impl::MakeLogonToken(SWCharString(cms), SWCharString(text)));
    };
    Write("logon_token", "cms_port", made(u"cms1.example.com:6400", u"8AbCdEfGhIjK"));
    Write("logon_token", "cms", made(u"cms1", u"Zm9vYmFy"));
    Write("logon_token", "cluster", made(u"@Sales", u"token"));
    // This one and the next skip the joiner, since they are to have no "@" and so take the
    // target's other branch.
    Write("logon_token", "old_colon", Utf16(SWCharString(u"cms1:8AbCdEf")));
    Write("logon_token", "bare", Utf16(SWCharString(u"8AbCdEf")));
    // 99999 is above 65535, the highest port the target accepts as given.
    Write("logon_token", "bad_port", made(u"cms1:99999", u"t"));
}

void Sessions() {
    // Both seeds are property bags written as wide text and then as UTF-16 bytes. The name in
    // property 183 is also the one joined into the token of property 352, so the two agree.
    const auto session = [](const char16_t* cms, const char16_t* cluster, int32_t locale, bool serverLogon) {
        CPropWireObject out(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
        out.SetPropString(273, SWCharString(u"#12"));
        out.SetPropString(272, SWCharString(u"1234ABCD"));
        out.SetPropString(CInfoSession::SerializedURIPropertyId(), SWCharString(u"corbaloc::1.2@cms1:6400/Session"));
        out.SetPropString(183, SWCharString(cms));
        out.SetPropString(352, IntLogonToken_impl::MakeLogonToken(SWCharString(cms), SWCharString(u"tokenText")));
        out.SetPropString(240, SWCharString(cluster));
        out.SetPropLong(3194, locale);
        // Left out when false, so the plain seed lacks the property altogether.
        if (serverLogon) out.SetPropBool(1925, true);
        return Utf16(out.MakeURLW());
    };
    Write("serialised_session", "plain", session(u"cms1:6400", u"@cms1", 1033, false));
    Write("serialised_session", "cluster_server_logon", session(u"cms2.example.com", u"@Sales", 1031, true));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER\n");
        return 2;
    }
    // Has to come before the writers, which put their files below this folder through Write. They
    // share nothing else, so their order is free.
    g_root = argv[1];
    QueryReplies();
    Listings();
    Urls();
    Tokens();
    Sessions();
    return 0;
}
