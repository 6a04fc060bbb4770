/*
 * Makes P-256 keys and version 3 X.509 certificates with OpenSSL at run time and hands them out as
 * PEM text. The CA constructor creates a temporary folder, a self-signed CA certificate and its
 * key, keeps both only as PEM strings and writes the certificate into the folder. Issue parses
 * those strings back on each call to sign a fresh leaf, so the CA object holds no live OpenSSL
 * objects between calls. ScopedCaTrust points SSL_CERT_FILE and SSL_CERT_DIR at the CA's file and
 * folder and puts the previous values back when it ends. Every checked OpenSSL failure throws
 * std::runtime_error.
 */
#include "testsupport/http_server/test_certificates.h"

#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "testsupport/temp_root.h"

namespace velmora::testing {

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so each object is released on every
// exit path, including the exceptions thrown by Check.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

std::string SubjectAltNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    in6_addr buffer{};
    const bool ip = ::inet_pton(AF_INET, name.c_str(), &buffer) == 1 ||
                    ::inet_pton(AF_INET6, name.c_str(), &buffer) == 1;
    if (!text.empty()) text += ",";
    text += (ip ? "IP:" : "DNS:") + name;
  }
  return text;
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names issuer and subject so the key-identifier values "hash" and "keyid:always"
  // can be computed from them; for a self-signed certificate both are the same certificate.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr, "certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `subjectKey` named `commonName`; signed by `issuer`/`issuerKey`, or by
// itself when `issuer` is null.
CertPtr MakeCertificate(EVP_PKEY* subjectKey, const std::string& commonName, X509* issuer,
                        EVP_PKEY* issuerKey, bool isCa, const std::vector<std::string>& names) {
  CertPtr cert(X509_new());
  Check(cert != nullptr, "certificate allocation");
  // Version field 2 means X.509 version 3, which the extensions added below require.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  Check(RAND_bytes(serial, sizeof serial) == 1, "serial number");
  // Clearing the top bit keeps the 16 random bytes a positive ASN.1 integer, since a set top bit
  // would read as negative.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Offsets in seconds: valid from one hour before now until two days after, so the certificate is
  // already valid for a peer whose clock runs a little behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 86400);
  X509_set_pubkey(cert.get(), subjectKey);
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Velmora tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  // With a null issuer the certificate is its own signer: its issuer name is its own subject and
  // the subject key signs it below.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  // A CA certificate may sign certificates and gets no alternative names; a leaf is limited to
  // server authentication and carries the names that clients match against the host they connected
  // to.
  if (isCa) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, SubjectAltNames(names));
  }
  Check(X509_sign(cert.get(), issuerKey ? issuerKey : subjectKey, EVP_sha256()) > 0, "signing");
  return cert;
}

std::string ToPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
  char* data = nullptr;
  // The returned pointer points into the BIO's buffer without a terminator, so the size is used to
  // copy the text out before the BIO is freed at the end of the scope.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string ToPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

CertPtr CertFromPem(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  CertPtr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  Check(cert != nullptr, "reading the CA certificate");
  return cert;
}

KeyPtr KeyFromPem(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  Check(key != nullptr, "reading the CA key");
  return key;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority() {
  // mkdtemp replaces the six X characters in place, so the pattern lives in a writable string and
  // afterwards holds the path of the folder it created.
  std::string pattern = "/tmp/velmora-ca-XXXXXX";
  Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  folder_ = pattern;
  KeyPtr key = NewKey();
  CertPtr cert = MakeCertificate(key.get(), "Velmora Test CA", nullptr, nullptr, true, {});
  certificatePem_ = ToPem(cert.get());
  keyPem_ = ToPem(key.get());
  // Only the certificate goes to disk; the key stays in memory as PEM.
  std::ofstream(CaFile()) << certificatePem_;
}

TestCertificateAuthority::~TestCertificateAuthority() { RemoveTree(folder_); }

// The CA certificate and key are parsed anew on each call and a new key is made, so two calls give
// different keys and serial numbers; the first name becomes the common name.
ServerIdentity TestCertificateAuthority::Issue(const std::vector<std::string>& names) const {
  Check(!names.empty(), "a certificate without names");
  CertPtr caCert = CertFromPem(certificatePem_);
  KeyPtr caKey = KeyFromPem(keyPem_);
  KeyPtr key = NewKey();
  CertPtr cert = MakeCertificate(key.get(), names.front(), caCert.get(), caKey.get(), false, names);
  return {ToPem(cert.get()), ToPem(key.get())};
}

std::vector<std::string> TestCertificateAuthority::TrustEnvironment() const {
  return {"SSL_CERT_FILE=" + CaFile(), "SSL_CERT_DIR=" + folder_};
}

ServerIdentity SelfSignedIdentity(const std::vector<std::string>& names) {
  Check(!names.empty(), "a certificate without names");
  KeyPtr key = NewKey();
  CertPtr cert = MakeCertificate(key.get(), names.front(), nullptr, nullptr, false, names);
  return {ToPem(cert.get()), ToPem(key.get())};
}

ScopedCaTrust::ScopedCaTrust(const TestCertificateAuthority& ca) {
  // Records whether each variable was set and its value before overwriting, so the destructor can
  // tell a variable that was absent, and must be removed, from one set even to an empty value.
  for (Saved* saved : {&file_, &dir_}) {
    if (const char* value = std::getenv(saved->name)) {
      saved->had = true;
      saved->value = value;
    }
  }
  ::setenv(file_.name, ca.CaFile().c_str(), 1);
  ::setenv(dir_.name, ca.folder_.c_str(), 1);
}

ScopedCaTrust::~ScopedCaTrust() {
  for (Saved* saved : {&file_, &dir_}) {
    if (saved->had) {
      ::setenv(saved->name, saved->value.c_str(), 1);
    } else {
      ::unsetenv(saved->name);
    }
  }
}

}  // namespace velmora::testing
