#pragma once
// Certificates made at run time for TLS tests: a test CA that issues server certificates for any
// names (DNS names and IP addresses), self-signed certificates that nothing trusts, and a scope
// that makes OpenSSL's default verify paths trust the test CA alone.

#include <string>
#include <vector>

namespace velmora::testing {

// A certificate and its private key, both PEM; what a TLS test server presents.
struct ServerIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
};

class TestCertificateAuthority {
 public:
  // Makes the CA's key and self-signed certificate and writes the certificate to ca.pem in a
  // temporary folder of its own (removed with the object).
  TestCertificateAuthority();
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  // A server certificate signed by this CA whose subject alternative names are `names`: each is
  // an IP address (v4 or v6) or a DNS name. The first name is the common name too.
  ServerIdentity Issue(const std::vector<std::string>& names = {"localhost", "127.0.0.1"}) const;

  const std::string& CertificatePem() const { return certificatePem_; }
  // The PEM file holding the CA certificate, for SSL_CERT_FILE.
  std::string CaFile() const { return folder_ + "/ca.pem"; }
  // "SSL_CERT_FILE=..." and "SSL_CERT_DIR=..." for a process that must trust this CA alone.
  std::vector<std::string> TrustEnvironment() const;

 private:
  friend class ScopedCaTrust;
  std::string folder_;
  std::string certificatePem_;
  std::string keyPem_;
};

// A self-signed server certificate for `names`, signed by no CA the tests trust.
ServerIdentity SelfSignedIdentity(const std::vector<std::string>& names = {"localhost", "127.0.0.1"});

// While it lives, SSL_CERT_FILE names the CA's file and SSL_CERT_DIR its folder (which holds no
// hashed certificates), so TLS clients in this process trust the test CA and nothing else. The
// previous values come back afterwards. Create it before starting threads that make TLS clients.
class ScopedCaTrust {
 public:
  explicit ScopedCaTrust(const TestCertificateAuthority& ca);
  ~ScopedCaTrust();
  ScopedCaTrust(const ScopedCaTrust&) = delete;
  ScopedCaTrust& operator=(const ScopedCaTrust&) = delete;

 private:
  struct Saved {
    const char* name;
    bool had = false;
    std::string value;
  };
  Saved file_{"SSL_CERT_FILE"};
  Saved dir_{"SSL_CERT_DIR"};
};

}  // namespace velmora::testing
