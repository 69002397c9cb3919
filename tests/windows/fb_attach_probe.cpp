// Proves a cross-built fbclient.dll does the program's job: loaded at run time as the program
// loads it, it attaches over TCP in ISO8859_1, reads a row and detaches, once and then from four
// threads at once (the program's database work runs on worker threads). Built and run under Wine
// by scripts/windows-build fbclient-probe; never shipped.
//   fb_attach_probe <fbclient.dll> <host> <database path>   (password in ZORU_TEST_FB_PASSWORD)
#include <firebird/Interface.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace Firebird;

namespace {

// Attaches, reads the row and detaches; the row's text, or Firebird's error with "error: " before.
std::string attachAndRead(IMaster* master, const std::string& target, const char* password)
{
    IUtil* util = master->getUtilInterface();
    // Each call gets its own status object, attachment and transaction, so calls running at once
    // in several threads share only the master interface, the target and the password.
    IStatus* st = master->getStatus();
    // The wrapper turns an error reported through the status into an FbException, which is why no
    // call below checks a result for failure.
    ThrowStatusWrapper status(st);
    IAttachment* att = nullptr;
    ITransaction* tra = nullptr;
    std::string result;
    try {
        IXpbBuilder* dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_password, password);
        // This sets the connection's character set; the query reads it back from the server
        // through mon$character_set_id.
        dpb->insertString(&status, isc_dpb_lc_ctype, "ISO8859_1");
        IProvider* prov = master->getDispatcher();
        att = prov->attachDatabase(&status, target.c_str(), dpb->getBufferLength(&status),
                                   dpb->getBuffer(&status));
        dpb->dispose();
        prov->release();

        tra = att->startTransaction(&status, 0, nullptr);
        // The filter on current_connection keeps only this attachment's own row, so the result
        // describes the session that ran the query.
        IStatement* stmt = att->prepare(
            &status, tra, 0,
            "select 1, rdb$get_context('SYSTEM', 'ENGINE_VERSION'), trim(c.rdb$character_set_name),"
            " trim(a.mon$remote_protocol), trim(a.mon$auth_method)"
            " from rdb$database"
            " cross join mon$attachments a"
            " join rdb$character_sets c on c.rdb$character_set_id = a.mon$character_set_id"
            " where a.mon$attachment_id = current_connection",
            SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* out = stmt->getOutputMetadata(&status);
        // One buffer holds one row in the layout that the metadata describes. The same metadata
        // goes to openCursor, so sizes and offsets agree with what fetchNext writes.
        std::vector<unsigned char> buffer(out->getMessageLength(&status));
        IResultSet* rs = stmt->openCursor(&status, tra, nullptr, nullptr, out, 0);
        // The first column is an INTEGER, the others VARCHARs (length, then the text).
        const auto text = [&](unsigned i) {
            const unsigned char* p = buffer.data() + out->getOffset(&status, i);
            // The first two bytes hold the length, and the text after them has no terminator: a
            // length of 4 means bytes 2 to 5 are the text.
            return std::string(reinterpret_cast<const char*>(p) + 2, *reinterpret_cast<const ISC_USHORT*>(p));
        };
        while (rs->fetchNext(&status, buffer.data()) == IStatus::RESULT_OK) {
            const ISC_LONG one =
                *reinterpret_cast<const ISC_LONG*>(buffer.data() + out->getOffset(&status, 0));
            result += std::to_string(one) + " (server " + text(1) + ", charset " + text(2) + ", protocol " +
                      text(3) + ", auth " + text(4) + ")";
        }
        // Cleanup runs inwards to outwards: cursor, statement, transaction, attachment.
        rs->close(&status);
        out->release();
        stmt->free(&status);
        tra->commit(&status);
        // A successful commit or detach also releases its interface, so the pointer is cleared to
        // keep the release after the catch from happening twice.
        tra = nullptr;
        att->detach(&status);
        att = nullptr;
    } catch (const FbException& e) {
        char text[1024];
        util->formatStatus(text, sizeof text, e.getStatus());
        result = std::string("error: ") + text;
    }
    // Non-null here means an exception came before the commit or detach succeeded.
    if (tra)
        tra->release();
    if (att)
        att->release();
    st->dispose();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fb_attach_probe <fbclient.dll> <host> <database path>\n");
        return 2;
    }
    HMODULE lib = ::LoadLibraryA(argv[1]);
    if (!lib) {
        std::fprintf(stderr, "LoadLibrary(%s) failed: %lu\n", argv[1], ::GetLastError());
        return 1;
    }
    using Entry = IMaster* (*)();
    const auto entry =
        reinterpret_cast<Entry>(reinterpret_cast<void*>(::GetProcAddress(lib, "fb_get_master_interface")));
    if (!entry) {
        std::fprintf(stderr, "no fb_get_master_interface in %s\n", argv[1]);
        return 1;
    }
    IMaster* master = entry();
    // The version is packed with the major number above the low byte: 0x0400 prints as 4.0.
    const unsigned client = master->getUtilInterface()->getClientVersion();
    std::printf("client library %u.%u\n", client >> 8, client & 0xFF);

    const char* password = std::getenv("ZORU_TEST_FB_PASSWORD");
    // Firebird's host/port:path form, for example box/3050:/data/test.fdb.
    const std::string target = std::string(argv[2]) + "/3050:" + argv[3];
    const std::string row = attachAndRead(master, target, password ? password : "");
    std::printf("%s: select 1 from rdb$database -> %s\n", target.c_str(), row.c_str());
    // Searching back from position 0 can match only at the start, so this is a prefix test for the
    // error form of the result.
    if (row.rfind("error: ", 0) == 0)
        return 1;

    // The vector is sized before any thread starts and never grows, so each thread can write its
    // own element through a reference without a lock.
    std::vector<std::string> rows(4);
    std::vector<std::thread> threads;
    for (std::string& r : rows)
        threads.emplace_back([&] { r = attachAndRead(master, target, password ? password : ""); });
    // The joins must come before the comparison, which reads what the threads wrote.
    for (std::thread& t : threads)
        t.join();
    int same = 0;
    for (const std::string& r : rows) {
        // The whole text is compared, so a different character set, protocol or authentication
        // method counts as a mismatch, as does an error.
        if (r == row)
            ++same;
        else
            std::printf("a thread read: %s\n", r.c_str());
    }
    std::printf("%d of %zu threads at once read the same\n", same, rows.size());
    return same == int(rows.size()) ? 0 : 1;
}
