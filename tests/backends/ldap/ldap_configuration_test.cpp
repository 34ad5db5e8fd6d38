// A domain configured as an LDAP directory in the TOML configuration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "moxtrel/backends/configuration.h"
#include "moxtrel/directory/provider.h"
#include "support/dc_ldif.h"
#include "support/slapd_server.h"

namespace moxtrel::testing {
namespace {

using ::testing::HasSubstr;

std::string ErrorOf(const std::string& toml, const std::string& file = "/tmp/none/m.toml") {
  try {
    directory::ParseConfiguration(toml, file);
  } catch (const directory::ConfigurationError& e) {
    return e.what();
  }
  return "";
}

// The keys are read, a password comes from a file beside the configuration, and bad sections
// are refused with the key that is wrong.
TEST(LdapConfiguration, ReadsAnLdapDomainAndRefusesBadKeys) {
  const std::string head = "[domains.CORP]\nldap = \"ldap://127.0.0.1:9\"\n";
  EXPECT_THAT(ErrorOf(head), HasSubstr("domains.CORP.base: an LDAP domain needs its base DN"));
  EXPECT_THAT(ErrorOf(head + "base = \"dc=x\"\nport = 5\n"),
              HasSubstr("domains.CORP.port: unknown key"));
  EXPECT_THAT(ErrorOf(head + "base = \"dc=x\"\nschema = \"ad\"\n"), HasSubstr("unknown schema"));
  EXPECT_THAT(ErrorOf(head + "base = \"dc=x\"\npassword_env = \"MOXTREL_NO_SUCH_VARIABLE\"\n"),
              HasSubstr("is not set"));
  EXPECT_THAT(ErrorOf(head + "base = \"dc=x\"\npage_size = -1\n"), HasSubstr("page_size"));
  EXPECT_THAT(ErrorOf(head + "base = \"dc=x\"\nseed = \"a.json\"\n"), HasSubstr("not both"));

  if (!SlapdServer::Installed()) GTEST_SKIP() << "slapd is not installed (Debian slapd)";
  SlapdServer server({.ldif = "dn: ou=People," + std::string(SlapdServer::kBase) +
                              "\nobjectClass: organizationalUnit\nou: People\n\n"
                              "dn: uid=alice,ou=People," +
                              SlapdServer::kBase +
                              "\nobjectClass: inetOrgPerson\nobjectClass: posixAccount\n"
                              "uid: alice\ncn: alice\nsn: alice\nuidNumber: 1000\n"
                              "gidNumber: 100\nhomeDirectory: /home/alice\n\n"});
  const std::string conf = server.folder() + "/moxtrel.toml";
  auto router = directory::ParseConfiguration(
      "[domains.CORP]\nldap = \"" + server.url() + "\"\nbase = \"" + SlapdServer::kBase +
          "\"\nbind_dn = \"" + server.admin_dn() +
          "\"\npassword_file = \"admin.secret\"\nschema = \"rfc2307\"\ntimeout_ms = 2000\n"
          "allow_plaintext = true\n",
      conf);
  EXPECT_EQ(router->GetObject(u"WinNT://corp/alice,user")->Name(), u"alice");
}

// schema = "dc" reads a domain controller's accounts from cn=Users, here over StartTLS with the
// server's certificate as the CA.
TEST(LdapConfiguration, ServesTheDcProfile) {
  if (!SlapdServer::Installed() || !SlapdServer::CanMakeCertificates()) {
    GTEST_SKIP() << "slapd or openssl is not installed (Debian slapd, openssl)";
  }
  SlapdServer server({.ldif = DcContainers() + DcUser("alice"),
                      .schemas = {SlapdServer::DcSchema()},
                      .tls = true});
  auto router = directory::ParseConfiguration(
      "[domains.CORP]\nldap = \"" + server.url() + "\"\nbase = \"" + SlapdServer::kBase +
          "\"\nbind_dn = \"" + server.admin_dn() +
          "\"\npassword_file = \"admin.secret\"\nschema = \"dc\"\nstart_tls = true\n"
          "tls_ca_file = \"cert.pem\"\n",
      server.folder() + "/moxtrel.toml");
  auto alice = router->GetObject(u"WinNT://corp/alice,user");
  EXPECT_EQ(alice->Name(), u"alice");
  EXPECT_EQ(alice->Get(u"UserFlags").ToLong(), 0x200);
}

// Secrets: an empty password file or variable, a password file others can read and a URL with
// a password in it are refused at load (the URL is not echoed); a bind in clear is refused
// unless allow_plaintext = true.
TEST(LdapConfiguration, RefusesSecretsThatAreNotSafe) {
  char tmpl[] = "/tmp/moxtrel-ldap-conf-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string dir = tmpl;
  auto write = [&](const std::string& name, const std::string& text, mode_t mode) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    chmod((dir + "/" + name).c_str(), mode);
  };
  write("good.secret", "s3cret-for-this-run\n", 0600);
  write("empty.secret", "\n", 0600);
  write("open.secret", "s3cret-for-this-run\n", 0644);
  const std::string conf = dir + "/m.toml";
  const std::string head =
      "[domains.CORP]\nldap = \"ldap://127.0.0.1:9\"\nbase = \"dc=x\"\nbind_dn = \"cn=a,dc=x\"\n";
  EXPECT_THAT(ErrorOf(head + "password_file = \"empty.secret\"\nallow_plaintext = true\n", conf),
              HasSubstr("is empty"));
  EXPECT_THAT(ErrorOf(head + "password_file = \"open.secret\"\nallow_plaintext = true\n", conf),
              HasSubstr("chmod 600"));
  setenv("MOXTREL_LDAP_EMPTY_SECRET", "", 1);
  EXPECT_THAT(ErrorOf(head + "password_env = \"MOXTREL_LDAP_EMPTY_SECRET\"\n", conf),
              HasSubstr("is empty"));
  unsetenv("MOXTREL_LDAP_EMPTY_SECRET");
  const std::string in_url = ErrorOf(
      "[domains.CORP]\nldap = \"ldap://cn=a:s3cret-in-url@127.0.0.1:9\"\nbase = \"dc=x\"\n", conf);
  EXPECT_THAT(in_url, HasSubstr("domains.CORP.ldap"));
  EXPECT_EQ(in_url.find("s3cret-in-url"), std::string::npos);
  const std::string clear = ErrorOf(head + "password_file = \"good.secret\"\n", conf);
  EXPECT_THAT(clear, HasSubstr("in clear"));
  EXPECT_THAT(clear, HasSubstr("allow_plaintext"));
  EXPECT_EQ(ErrorOf(head + "password_file = \"good.secret\"\nallow_plaintext = true\n", conf), "");
  EXPECT_EQ(ErrorOf(head + "password_file = \"good.secret\"\nstart_tls = true\n", conf), "");
  EXPECT_EQ(
      ErrorOf("[domains.CORP]\nldap = \"ldaps://127.0.0.1:9\"\nbase = \"dc=x\"\n"
              "bind_dn = \"cn=a,dc=x\"\npassword_file = \"good.secret\"\nid_pool = \"cn=ids\"\n",
              conf),
      "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace moxtrel::testing
