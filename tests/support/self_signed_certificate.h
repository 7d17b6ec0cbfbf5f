// Writes a throw-away self-signed certificate and its key (PEM) for one host name or IP address, for
// tests of https on 127.0.0.1. Needs OpenSSL::Crypto.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace kelvo::testing_support {

// subjectAltName is OpenSSL's form, e.g. "IP:127.0.0.1" or "DNS:other.example".
inline void WriteSelfSignedCertificate(const std::filesystem::path& cert, const std::filesystem::path& key,
                                       const std::string& commonName, const std::string& subjectAltName) {
    // A failed ASSERT only returns from this function, so a caller has to check for a fatal
    // failure itself.
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    ASSERT_NE(pkey, nullptr);
    X509* x = X509_new();
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Starting a minute in the past tolerates small clock differences; the certificate expires an
    // hour after creation.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, pkey);
    // This name belongs to the certificate and must not be freed separately.
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate, as it signs itself.
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, subjectAltName.c_str());
    ASSERT_NE(san, nullptr);
    // The certificate stores its own copy, so the extension is freed here.
    X509_add_ext(x, san, -1);
    X509_EXTENSION_free(san);
    X509_EXTENSION* ca = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    X509_add_ext(x, ca, -1);
    X509_EXTENSION_free(ca);
    // Signing comes last because the signature covers every field and extension set above; zero
    // means failure.
    ASSERT_GT(X509_sign(x, pkey, EVP_sha256()), 0);
    FILE* k = std::fopen(key.c_str(), "w");
    ASSERT_NE(k, nullptr);
    // No cipher and no passphrase: the key is written unencrypted, so loading it needs no
    // password.
    PEM_write_PrivateKey(k, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(k);
    FILE* c = std::fopen(cert.c_str(), "w");
    ASSERT_NE(c, nullptr);
    PEM_write_X509(c, x);
    std::fclose(c);
    X509_free(x);
    EVP_PKEY_free(pkey);
}

}  // namespace kelvo::testing_support
