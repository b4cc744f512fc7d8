// Certificates of the test's own, made with the openssl program: a certificate authority, a
// server certificate it signed for 127.0.0.1 and localhost, and a second authority that signed
// nothing (a client that trusts only it must refuse the server). The server's key belongs to the
// user postgres when the tests run as root, since the server runs as that user.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class TestCertificates {
public:
    TestCertificates() {
        if (std::system("openssl version > /dev/null 2>&1") != 0) {
            unavailable_ = "the openssl program is not installed (Debian: openssl)";
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "kd4410-tls-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr || chmod(pattern.c_str(), 0755) != 0) {
            unavailable_ = "cannot make a folder for the certificates";
            return;
        }
        folder_ = pattern;
        std::ofstream(folder_ + "/server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string in = " -days 2 -subj ";
        if (!Openssl("req -x509" + key + " -keyout ca.key -out ca.crt" + in + "/CN=kd4410-test-ca") ||
            !Openssl("req -x509" + key + " -keyout other-ca.key -out other-ca.crt" + in + "/CN=kd4410-other-ca") ||
            !Openssl("req" + key + " -keyout server.key -out server.csr -subj /CN=localhost") ||
            !Openssl("x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext "
                     "-out server.crt")) {
            unavailable_ = "openssl could not make the test's certificates";
            return;
        }
        chmod((folder_ + "/server.key").c_str(), 0600);
        if (geteuid() == 0) {
            const passwd* postgres = getpwnam("postgres");
            const std::string key = folder_ + "/server.key";
            if (postgres == nullptr || chown(key.c_str(), postgres->pw_uid, postgres->pw_gid) != 0)
                unavailable_ = "cannot hand the server's key to the user postgres";
        }
    }
    ~TestCertificates() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // Empty when the certificates are there; otherwise why not.
    const std::string& unavailable() const { return unavailable_; }
    std::string authority() const { return folder_ + "/ca.crt"; }
    std::string otherAuthority() const { return folder_ + "/other-ca.crt"; }
    // The server's settings that turn TLS on with the server certificate; "" without certificates.
    std::string ServerOptions() const {
        if (!unavailable_.empty()) return {};
        return "-c ssl=on -c ssl_cert_file=" + folder_ + "/server.crt -c ssl_key_file=" + folder_ + "/server.key";
    }

private:
    bool Openssl(const std::string& arguments) const {
        return std::system(("cd " + folder_ + " && openssl " + arguments + " > /dev/null 2>&1").c_str()) == 0;
    }

    std::string folder_, unavailable_;
};

}  // namespace testsupport
