// win-trust-ca <ca.pem>: adds a CA certificate to the current user's trusted roots.
// For the Windows build run under Wine against the simulator: Wine cannot import the certificate-
// only PKCS#12 that Qt's Schannel backend makes of the extra CA (the "certificado" setting), so the
// simulator's CA is trusted in the Wine prefix instead. Never needed (nor meant) on a workstation.
#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: win-trust-ca <ca.pem>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    if (pem.empty() || !::CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER,
                                               nullptr, &size, nullptr, nullptr)) {
        std::fprintf(stderr, "win-trust-ca: %s is not a PEM certificate\n", argv[1]);
        return 1;
    }
    std::vector<BYTE> der(size);
    ::CryptStringToBinaryA(pem.data(), DWORD(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                           nullptr, nullptr);
    if (!::CertAddEncodedCertificateToSystemStoreW(L"ROOT", der.data(), size)) {
        std::fprintf(stderr, "win-trust-ca: not added (error %lu)\n", ::GetLastError());
        return 1;
    }
    return 0;
}
