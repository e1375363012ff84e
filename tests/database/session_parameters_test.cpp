/*
 * Checks how the texts and bytes for opening a connection are built, and how named markers are
 * rewritten, with fixed inputs and no test database. AttachString, AttachHost and
 * IsValidConnectionPath deal with server and path, BuildDpb with user, password and character set.
 * The tests share no state.
 */
#include <gtest/gtest.h>

#include "base/codepage.h"
#include "database/attach_parameters.h"
#include "database/database_error.h"
#include "database/named_markers.h"
#include "tests/support/failure_matchers.h"

namespace velkaro {
namespace {

TEST(AttachString, JoinsWithAColonAndTrims) {
    EXPECT_EQ(AttachString(u"db", u"/srv/k.fdb"), u"db:/srv/k.fdb");
    EXPECT_EQ(AttachString(u"", u"/srv/k.fdb"), u":/srv/k.fdb");
    // Joining comes before trimming: only the outer ends of the joined text lose whitespace, so
    // the tab before the colon stays.
    EXPECT_EQ(AttachString(u"  db\t", u"C:\\Daten\\k.fdb "), u"db\t:C:\\Daten\\k.fdb");
    EXPECT_EQ(AttachString(u"db", u""), u"db:");
}

TEST(AttachHost, TheHostAsTheClientLibraryReadsIt) {
    // The port is dropped, and so are the brackets of an IPv6 address; a bracket that never closes
    // yields no host.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"dbhost:/srv/k.fdb", u"dbhost"},
        {u"192.168.1.10/3051:/srv/k.fdb", u"192.168.1.10"},
        {u"dbhost/gds_db:kunden", u"dbhost"},
        {u"[fd00::10]/3051:/srv/k.fdb", u"fd00::10"},
        {u"[::1]:/srv/k.fdb", u"::1"},
        {u"inet://dbhost:3051//srv/k.fdb", u"dbhost"},
        {u"INET4://dbhost/kunden", u"dbhost"},
        {u"inet6://[fd00::10]:3051/kunden", u"fd00::10"},
        // Local attaches: the client library connects to this machine.
        {u":/srv/k.fdb", u""},
        {u"kunden", u""},
        {u"", u""},
        {u"[fd00::10", u""},
        // Only the first ':' counts; a host in the path is the server's business.
        {u"dbhost:other:/x.fdb", u"dbhost"},
    };
    for (const auto& [attach, host] : cases) {
        SCOPED_TRACE(EncodeUtf8(attach));
        EXPECT_EQ(AttachHost(attach), host);
    }
}

TEST(IsValidConnectionPath, AColonMustBeFollowedByASlash) {
    // A backslash counts as a slash, a colon at the very end passes, and one inside double quotes
    // is ignored. dbhost:C:\x fails on its first colon, though its second would pass.
    const std::pair<std::u16string, bool> cases[] = {
        {u"C:\\Daten\\kunden.fdb", true},
        {u"/srv/db/kunden.fdb", true},
        {u"C:/x.fdb", true},
        {u"kunden", true},
        {u"kunden:", true},
        {u"", true},
        {u"dbhost:C:\\x", false},
        {u"dbhost:kunden", false},
        {u"\"a:b\":/x", true},
    };
    for (const auto& [path, valid] : cases) {
        SCOPED_TRACE(EncodeUtf8(path));
        EXPECT_EQ(IsValidConnectionPath(path), valid);
    }
}

TEST(BuildDpb, ItemsInOrderWithLengthBytes) {
    EXPECT_EQ(BuildDpb(u"SYSDBA", "pw", u"ISO8859_1"), std::string("\x01\x1C\x06SYSDBA\x1D\x02pw\x30\x09ISO8859_1"));
    // Offset 9 is where the password item starts: one leading byte, tag and length of the user
    // name, then the 6 letters of SYSDBA. The explicit size 2 keeps the zero length byte, which
    // would otherwise end the literal.
    EXPECT_EQ(BuildDpb(u"SYSDBA", "", u"ISO8859_1").substr(9, 2), std::string("\x1D\x00", 2));
    // The password's bytes go as the environment gave them (here UTF-8 "ä€").
    EXPECT_EQ(BuildDpb(u"SYSDBA", "\xC3\xA4\xE2\x82\xAC", u"ISO8859_1").substr(9, 7),
              std::string("\x1D\x05\xC3\xA4\xE2\x82\xAC"));
    // 255 is the most that one length byte can state.
    EXPECT_NO_THROW(BuildDpb(u"SYSDBA", std::string(255, 'p'), u"ISO8859_1"));
    EXPECT_THAT([] { BuildDpb(u"SYSDBA", std::string(256, 'p'), u"ISO8859_1"); },
                test::ThrowsText<DatabaseError>(u"Invalid DPB: Contents over 255 characters"));
}

TEST(RewriteNamedMarkers, PositionalMarkersAndNamesInOrder) {
    // A colon inside single or double quotes is text, not a marker; names come back without their
    // colon.
    const PositionalSql p = RewriteNamedMarkers(u"UPDATE T SET A=:Datum, B=':no', \"C:x\"=:B_2 WHERE ID=1");
    EXPECT_EQ(p.sql, u"UPDATE T SET A=?, B=':no', \"C:x\"=? WHERE ID=1");
    EXPECT_EQ(p.names, (std::vector<std::u16string>{u"Datum", u"B_2"}));
    const PositionalSql none = RewriteNamedMarkers(u"UPDATE FZG set INAS400='N'");
    EXPECT_EQ(none.sql, u"UPDATE FZG set INAS400='N'");
    EXPECT_TRUE(none.names.empty());
}

}  // namespace
}  // namespace velkaro
