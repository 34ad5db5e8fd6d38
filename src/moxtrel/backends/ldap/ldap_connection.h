// LdapConnection: one bound session with the directory, shared by every handle of a provider.
// It connects on first use to the first of its servers that answers, reconnects once when the
// server went away, moves a read to the next server when the one in use stops answering (a
// listing then starts again there) and a write when a read-only replica refuses it, pages every
// listing with the paged-results control (lowering a page size the server refuses, and
// searching once without it when the server refuses paging), sends no password over a session
// in clear unless allowed, and turns each failure into an AutomationError that names the URL and
// the operation.
//
//   auto entries = conn.Search(base, LDAP_SCOPE_ONELEVEL, "(uid=alice)", {"uid", "cn"});
//   conn.Modify(dn, {{LDAP_MOD_ADD, "memberUid", {"alice"}}});
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moxtrel/backends/ldap/ldap_provider.h"

typedef struct ldap LDAP;
typedef struct ldapmsg LDAPMessage;
struct berval;

namespace moxtrel::backends::ldap {

// An entry as read: its DN and its attributes, names in lower case.
struct LdapEntry {
  std::string dn;
  std::map<std::string, std::vector<std::string>> attrs;

  // The values of an attribute; empty when the entry has none.
  const std::vector<std::string>& Values(std::string_view attr) const;
};

// An entry's attributes as a listing brought them, packed in one block (names in lower case,
// each name and value after its length, each attribute's values after their count), so a
// listing of many entries keeps one allocation per entry.
class PackedEntry {
 public:
  PackedEntry() = default;
  PackedEntry(PackedEntry&&) noexcept = default;
  PackedEntry& operator=(PackedEntry&&) noexcept = default;
  PackedEntry(const PackedEntry& other) { *this = other; }
  PackedEntry& operator=(const PackedEntry& other);

  bool empty() const noexcept { return !data_; }
  // The entry at `dn` with these attributes.
  LdapEntry Unpack(std::string dn) const;
  // The values of one attribute; empty when the entry has none.
  std::vector<std::string> Values(std::string_view attr) const;

  // Built attribute by attribute, then finished into one block.
  class Builder {
   public:
    void Attribute(std::string_view name);
    void Value(std::string_view value);
    PackedEntry Finish();

   private:
    void Flush();

    std::string bytes_;
    std::string name_, values_;  // the attribute being built
    std::size_t count_ = 0;
    bool open_ = false;
  };

 private:
  std::unique_ptr<char[]> data_;  // the size of the rest (32 bits), then what Builder wrote
};

// A listed entry: its DN and its attributes, packed.
struct ListedEntry {
  std::string dn;
  PackedEntry attrs;
};

struct LdapChange {
  int op;  // LDAP_MOD_ADD, LDAP_MOD_DELETE or LDAP_MOD_REPLACE
  std::string attr;
  std::vector<std::string> values;
};

enum class SearchScope { kBase, kOneLevel, kSubtree };

// Whether some URL of the space-separated list would carry the session in clear: an ldap:// URL
// without StartTLS (ldaps:// is encrypted, ldapi:// never leaves the machine).
bool ClearTransport(const LdapOptions& options);
// Whether some URL of the list holds user information ("ldap://user:password@host").
bool UrlHoldsUserInfo(std::string_view urls);

class LdapConnection {
 public:
  explicit LdapConnection(const LdapOptions& options);
  ~LdapConnection();
  LdapConnection(const LdapConnection&) = delete;
  LdapConnection& operator=(const LdapConnection&) = delete;

  // Every entry matching, all pages of it; an empty attrs list asks for no attribute values.
  std::vector<LdapEntry> Search(const std::string& base, SearchScope scope,
                                const std::string& filter, const std::vector<std::string>& attrs);
  // The same, each entry packed: what a listing of many entries keeps.
  std::vector<ListedEntry> List(const std::string& base, SearchScope scope,
                                const std::string& filter, const std::vector<std::string>& attrs);
  void Add(const std::string& dn, const std::vector<LdapChange>& attrs);
  // All changes in one modify operation; with encrypted_only, refused (and not sent) unless the
  // session is encrypted.
  void Modify(const std::string& dn, const std::vector<LdapChange>& changes,
              bool encrypted_only = false);
  void Delete(const std::string& dn);
  // A modify-DN within the same parent; the old RDN value is removed.
  void Rename(const std::string& dn, const std::string& new_rdn);
  // One modify that deletes `old_value` of `attr` and adds `new_value`: false, with nothing
  // changed, when the entry no longer holds `old_value` (another writer changed it first).
  bool Swap(const std::string& dn, const std::string& attr, const std::string& old_value,
            const std::string& new_value);
  // The Password Modify extended operation; refused (and not sent) over a session in clear
  // unless allow_plaintext.
  void SetPassword(const std::string& dn, const std::string& password);

  // Whether the session (connected if need be) keeps what it carries from the network: TLS
  // (ldaps:// or StartTLS) or a local ldapi:// socket.
  bool Encrypted();
  // The entries per page that listings ask for now: lowered when the server refused a size,
  // 0 once the server refused paging.
  int PageSize();
  // The server in use (or the first to try).
  std::string url() const {
    std::lock_guard lock(mu_);
    return url_;
  }
  // Drops the session, as a lost connection would (for tests of the reconnect).
  void Drop();

 private:
  // Runs op (connecting first if need be); a result code other than success and `tolerated`
  // is thrown. A read moves to the next server when the one in use stops answering, and a write
  // when the one in use is a read-only replica.
  template <class Op>
  int Run(std::u16string_view what, const std::string& target, Op op, bool read = false,
          int tolerated = 0);
  // Connects to the first server that answers, from the one in use on.
  void Connect();
  int ConnectTo(std::u16string& what);
  // Whether a write was refused because the server is a read-only replica.
  bool RefusedAsReplica(int rc) const;
  [[noreturn]] void FailConnect(int rc, std::u16string_view what);
  void Close() noexcept;
  bool Confidential() const;
  // Hands each entry to `each`; `restart` drops what was handed when the listing starts over.
  int SearchPages(const std::string& base, int scope, const std::string& filter,
                  const std::vector<std::string>& attrs,
                  const std::function<void(LDAPMessage*)>& each,
                  const std::function<void()>& restart);
  int SearchOnce(const std::string& base, int scope, const std::string& filter, char** attrs,
                 const std::function<void(LDAPMessage*)>& each, berval*& cookie);
  int ScopeOf(SearchScope scope) const noexcept;

  LdapOptions options_;
  std::vector<std::string> urls_;  // the servers, in the order the options give them
  std::size_t current_ = 0;        // the one in use, or to try first
  std::string url_;                // its URL
  mutable std::mutex mu_;
  LDAP* ld_ = nullptr;
  int page_size_;
  bool last_paged_ = false;  // whether the last search asked for pages
};

}  // namespace moxtrel::backends::ldap
