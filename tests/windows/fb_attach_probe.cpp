// Proves a cross-built fbclient.dll does the program's job: loaded at run time as the program
// loads it, it attaches over TCP in ISO8859_1, reads a row and detaches. Built and run under Wine
// by scripts/windows-build fbclient-probe; never shipped.
//   fb_attach_probe <fbclient.dll> <host> <database path>   (password in ZORU_TEST_FB_PASSWORD)
#include <firebird/Interface.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Firebird;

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
    IUtil* util = master->getUtilInterface();
    const unsigned client = util->getClientVersion();
    std::printf("client library %u.%u\n", client >> 8, client & 0xFF);

    const char* password = std::getenv("ZORU_TEST_FB_PASSWORD");
    const std::string target = std::string(argv[2]) + "/3050:" + argv[3];
    IStatus* st = master->getStatus();
    ThrowStatusWrapper status(st);
    IAttachment* att = nullptr;
    ITransaction* tra = nullptr;
    int rc = 0;
    try {
        IXpbBuilder* dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_password, password ? password : "");
        dpb->insertString(&status, isc_dpb_lc_ctype, "ISO8859_1");
        IProvider* prov = master->getDispatcher();
        att = prov->attachDatabase(&status, target.c_str(), dpb->getBufferLength(&status),
                                   dpb->getBuffer(&status));
        dpb->dispose();
        prov->release();
        std::printf("attached to %s\n", target.c_str());

        tra = att->startTransaction(&status, 0, nullptr);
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
        std::vector<unsigned char> buffer(out->getMessageLength(&status));
        IResultSet* rs = stmt->openCursor(&status, tra, nullptr, nullptr, out, 0);
        // The first column is an INTEGER, the others VARCHARs (length, then the text).
        const auto text = [&](unsigned i) {
            const unsigned char* p = buffer.data() + out->getOffset(&status, i);
            return std::string(reinterpret_cast<const char*>(p) + 2, *reinterpret_cast<const ISC_USHORT*>(p));
        };
        while (rs->fetchNext(&status, buffer.data()) == IStatus::RESULT_OK) {
            const ISC_LONG one =
                *reinterpret_cast<const ISC_LONG*>(buffer.data() + out->getOffset(&status, 0));
            std::printf("select 1 from rdb$database -> %d (server %s, charset %s, protocol %s, auth %s)\n",
                        int(one), text(1).c_str(), text(2).c_str(), text(3).c_str(), text(4).c_str());
        }
        rs->close(&status);
        out->release();
        stmt->free(&status);
        tra->commit(&status);
        tra = nullptr;
        att->detach(&status);
        att = nullptr;
        std::printf("detached\n");
    } catch (const FbException& e) {
        char text[1024];
        util->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "Firebird error: %s\n", text);
        rc = 1;
    }
    if (tra)
        tra->release();
    if (att)
        att->release();
    st->dispose();
    return rc;
}
