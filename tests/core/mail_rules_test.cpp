// The mail check's rules that need no server: how an address splits, how passwords are
// stored, how a STAT reply is read, what the user is told of each result and stage, and
// the mail settings a timer check reads.
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include "core/mail/CheckMailbox.h"
#include "core/mail/LastMailCounts.h"
#include "core/mail/MailProfile.h"
#include "core/mail/MailReportTexts.h"
#include "core/mail/MailboxAddress.h"
#include "core/mail/PasswordScramble.h"
#include "core/mail/TlsConnection.h"
#include "core/platform/ProfileStore.h"
#include "support/FakeKeyring.h"
#include "support/TemporaryProfile.h"

using namespace std::string_literals;

namespace quorvel {

// How a failed expectation prints a split address and an icon change.
void PrintTo(const MailboxAddress& a, std::ostream* out) {
    *out << "{user \"" << a.user << "\", server \"" << a.server << "\", port " << a.port << "}";
}

// The flag picks between "shown" and "removed", and the tip is quoted, so a trailing blank or line
// break in it shows.
void PrintTo(const MailIconChange& c, std::ostream* out) {
    *out << "{icon " << c.icon << (c.show ? ", shown, \"" : ", removed, \"") << c.tip << "\"}";
}

namespace {

// One address and the user, server and port it must split into.
struct SplitCase {
    const char* name;
    const char* address;
    MailboxAddress split;
};
std::ostream& operator<<(std::ostream& out, const SplitCase& c) { return out << c.name; }

class MailboxAddressSplit : public testing::TestWithParam<SplitCase> {};

// The whole split is compared at once and printed through PrintTo above on a mismatch.
TEST_P(MailboxAddressSplit, GivesUserServerAndPort) {
    EXPECT_EQ(splitMailboxAddress(GetParam().address), GetParam().split);
}

// The user ends at the first '@', and the port follows the last colon after it, so "host:1:2525"
// keeps "host:1" as the server. A port that is missing, empty, not a number, 0 or 40000 falls back
// to 110, the POP3 port, while 32768 is kept. With no '@' the user is empty and the whole text is
// the server.
INSTANTIATE_TEST_SUITE_P(
    Addresses, MailboxAddressSplit,
    testing::Values(SplitCase{"TlsPort", "alice@mail.example.org:995", {"alice", "mail.example.org", 995}},
                    SplitCase{"NoPort", "alice@mail.example.org", {"alice", "mail.example.org", 110}},
                    SplitCase{"PortZero", "alice@mail.example.org:0", {"alice", "mail.example.org", 110}},
                    SplitCase{
                        "PortAboveTheHighest", "alice@mail.example.org:40000", {"alice", "mail.example.org", 110}},
                    SplitCase{"HighestPort", "alice@mail.example.org:32768", {"alice", "mail.example.org", 32768}},
                    SplitCase{"EmptyPort", "alice@mail.example.org:", {"alice", "mail.example.org", 110}},
                    SplitCase{"PortNoNumber", "alice@mail.example.org:pop", {"alice", "mail.example.org", 110}},
                    SplitCase{"LastColonCounts", "alice@host:1:2525", {"alice", "host:1", 2525}},
                    SplitCase{"ColonInUserName", "dept:alice@host", {"dept:alice", "host", 110}},
                    SplitCase{"SecondAtBelongsToServer", "alice@home@host:2110", {"alice", "home@host", 2110}},
                    SplitCase{"NoAt", "mail.example.org:2110", {"", "mail.example.org", 2110}}),
    [](const auto& row) { return std::string(row.param.name); });

// Valid means an '@' with text on both sides; a port after the server does not matter, and "@"
// alone fails both rules at once.
TEST(MailboxAddressValidity, NeedsAnAtNeitherFirstNorLast) {
    EXPECT_TRUE(isValidMailboxAddress("a@b"));
    EXPECT_TRUE(isValidMailboxAddress("alice@mail.example.org:995"));
    for (const char* invalid : {"", "@", "alice", "@mail.example.org", "alice@"})
        EXPECT_FALSE(isValidMailboxAddress(invalid)) << invalid;
}

// Round trips awkward passwords: empty, one made only of 'Z', ones with '[' or byte 1, UTF-8, and
// every non-zero byte value together.
TEST(PasswordScramble, EveryPasswordComesBackUnchanged) {
    // Byte values 1 to 255; zero is left out.
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte.push_back(static_cast<char>(b));
    for (const std::string& password :
         {""s, "secret"s, "Zebra"s, "ZZZ"s, "[0"s, "[["s, "\x01"s, "\x01Z\x01"s, "p\xc3\xa4ss"s, everyByte}) {
        // 'Z' xor 0x5A is a zero byte, so a password holding 'Z' cannot be stored by exclusive-or
        // alone if the check below is to hold.
        const std::string stored = PasswordScramble(password);
        // Checked for every password, so each one's stored form can be kept as text with no zero
        // byte in it.
        EXPECT_EQ(stored.find('\0'), std::string::npos) << "a stored form holds a zero byte";
        EXPECT_EQ(PasswordUnscramble(stored), password);
    }
}

TEST(PasswordScramble, HidesThePasswordByteForByte) {
    const std::string stored = PasswordScramble("secret word");
    // 11 bytes in, 11 out: nothing in "secret word" is escaped.
    EXPECT_EQ(stored.size(), 11u);
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    // Neither the key byte ("Z") nor the byte that scrambles to the escape needs room of its
    // own, so an ordinary password is stored by exclusive-or alone.
    std::string plainXor;
    // Iterating the std::string yields just its 11 bytes, with no terminator; each is xored with
    // 0x5A, the code of 'Z'.
    for (const char c : "secret word"s)
        plainXor.push_back(static_cast<char>(c ^ 0x5A));
    EXPECT_EQ(stored, plainXor);
}

// One STAT reply and the count expected from it; an empty count means the reply gave none at all.
struct StatCase {
    const char* name;
    const char* reply;
    std::optional<int> count;
};
std::ostream& operator<<(std::ostream& out, const StatCase& c) { return out << c.name; }

class StatReply : public testing::TestWithParam<StatCase> {};

// statMessageCount reads the first number after "+OK"; the size after it is not checked.
TEST_P(StatReply, GivesTheMessageCount) { EXPECT_EQ(statMessageCount(GetParam().reply), GetParam().count); }

// Any "+OK" with text after it gives a number: the count, or 0 when the size is missing
// ("CountOnly") or the count is not a number ("NoNumber"). A bare "+OK" or an "-ERR" gives none; a
// missing CRLF does not matter, and an oversized count is held at 1000000000.
INSTANTIATE_TEST_SUITE_P(Replies, StatReply,
                         testing::Values(StatCase{"CountAndSize", "+OK 3 4521\r\n", 3},
                                         StatCase{"EmptySize", "+OK 12 0\r\n", 12}, StatCase{"Empty", "+OK 0 0\r\n", 0},
                                         StatCase{"BarePositive", "+OK\r\n", std::nullopt},
                                         StatCase{"NoLineEnd", "+OK 7 100", 7}, StatCase{"CountOnly", "+OK 5\r\n", 0},
                                         StatCase{"NoNumber", "+OK many 100\r\n", 0},
                                         StatCase{"Refused", "-ERR mailbox is locked\r\n", std::nullopt},
                                         StatCase{"HugeCount", "+OK 99999999999999 1\r\n", 1000000000}),
                         [](const auto& row) { return std::string(row.param.name); });

// A result and the icon change and sound it must give.
struct ResultCase {
    const char* name;
    MailResult result;
    MailIconChange change;
    MailSound sound;
};
std::ostream& operator<<(std::ostream& out, const ResultCase& c) { return out << c.name; }

class MailResultShown : public testing::TestWithParam<ResultCase> {};

// Icon, tip and sound all come from the same result, so each row fixes all three together.
TEST_P(MailResultShown, AsItsIconTipAndSound) {
    EXPECT_EQ(mailIconChange(GetParam().result), GetParam().change);
    EXPECT_EQ(mailSound(GetParam().result), GetParam().sound);
}

// With the 35 characters of "You have 3 new messages in mailbox " in front, this makes a tip
// longer than 63 characters, so the cut shows.
const std::string kLongAddress = "a.very.long.user.name@a.very.long.mail.server.example.org";

// Icon 111 tells new mail in the first mailbox, 112 new mail in the second, and 113 an error;
// empty mailboxes take their icon away. The cut counts UTF-8 characters: 35 of text, 27 'x' and
// one two-byte letter make 63, so "@host" goes. A set sound flag, the fourth field, gives NewMail
// or Error, but SentUnencrypted and the empty results stay silent. The unencrypted line comes
// after the cut.
INSTANTIATE_TEST_SUITE_P(
    Results, MailResultShown,
    testing::Values(
        ResultCase{"NewMailFirst",
                   {111, "alice@pop.example.org", "3", true},
                   {111, true, "You have 3 new messages in mailbox alice@pop.example.org"},
                   MailSound::NewMail},
        ResultCase{"NewMailSecond",
                   {112, "bob@pop.example.org", "12", false},
                   {112, true, "You have 12 new messages in mailbox bob@pop.example.org"},
                   MailSound::None},
        ResultCase{"TipCutAt63",
                   {111, kLongAddress, "3", false},
                   {111, true, ("You have 3 new messages in mailbox " + kLongAddress).substr(0, 63)},
                   MailSound::None},
        ResultCase{"TipCountsCharactersNotBytes",
                   {111, std::string(27, 'x') + "\xc3\xa4@host", "3", false},
                   {111, true, "You have 3 new messages in mailbox " + std::string(27, 'x') + "\xc3\xa4"},
                   MailSound::None},
        ResultCase{"PasswordRejected",
                   {0, "alice@pop.example.org", "", true},
                   {113, true, "Authentification error for user alice@pop.example.org!"},
                   MailSound::Error},
        ResultCase{"UserRejected",
                   {1, "alice@pop.example.org", "", true},
                   {113, true, "Authentification error for user alice@pop.example.org!"},
                   MailSound::Error},
        // The password went in the clear: a line of its own says so, past the cut.
        ResultCase{"NewMailUnencrypted",
                   {111, kLongAddress, "3", false, 0, "", true},
                   {111, true,
                    ("You have 3 new messages in mailbox " + kLongAddress).substr(0, 63) +
                        "\nThe password was sent unencrypted"},
                   MailSound::None},
        ResultCase{
            "PasswordRejectedUnencrypted",
            {0, "alice@pop.example.org", "", true, 0, "", true},
            {113, true, "Authentification error for user alice@pop.example.org!\nThe password was sent unencrypted"},
            MailSound::Error},
        ResultCase{"TlsRefused",
                   {8, "alice@pop.example.org", "", true},
                   {113, true, "Mailserver refused encryption for alice@pop.example.org!"},
                   MailSound::Error},
        // No password went out: the server had offered encryption before.
        ResultCase{"TlsWithdrawn",
                   {10, kLongAddress, "", true},
                   {113, true,
                    ("Mailserver no longer offers encryption for " + kLongAddress).substr(0, 63) +
                        "\nThe password was not sent"},
                   MailSound::Error},
        // Nothing else told it: the error icon does, without a sound.
        ResultCase{"SentUnencrypted",
                   {9, "alice@pop.example.org", "", true, 0, "", true},
                   {113, true, "The password was sent unencrypted to alice@pop.example.org"},
                   MailSound::None},
        ResultCase{"CertificateRefused",
                   {5, "alice@localhost:995", "", true, 0, "unknown authority"},
                   {113, true, "The certificate of localhost:995 is not trusted: unknown authority"},
                   MailSound::Error},
        ResultCase{"BadGreeting",
                   {2, "alice@pop.example.org", "", true},
                   {113, true, "Invalid mailserver for alice@pop.example.org!"},
                   MailSound::Error},
        ResultCase{"ConnectFailed",
                   {3, "a@b.org", "", true},
                   {113, true, "Unable to connect with mailserver for user a@b.org!"},
                   MailSound::Error},
        ResultCase{"InternalError", {4, "a@b.org", "", true}, {113, true, "Internal TCP/IP error"}, MailSound::Error},
        ResultCase{"FirstEmpty", {6, "a@b.org", "", true}, {111, false, ""}, MailSound::None},
        ResultCase{"SecondEmpty", {7, "a@b.org", "", true}, {112, false, ""}, MailSound::None}),
    [](const auto& row) { return std::string(row.param.name); });

// Connect texts name server:port, log-in texts only the user, and the count text, stage 100 plus
// 3, names the full address.
TEST(MailProgressText, NamesEachStage) {
    const std::string address = "alice@pop.example.org:995";
    const std::pair<int, std::string> stages[] = {
        {0, "Connecting to server pop.example.org:995"},
        {1, "Connection accepted..."},
        {2, "Authentification for user alice"},
        {5, "Authentification for user alice"},
        {6, "Checking for new messages..."},
        {8, "Unable to retrive new mail statistics!alice"},
        {9, "Authentification error for user alice"},
        {10, "Unable to connect with mail server pop.example.org:995"},
        {103, "Mail server has 3 new message(s) for alice@pop.example.org:995"},
    };
    // The stage goes into the failure message, so the row that differs can be found.
    for (const auto& [stage, text] : stages)
        EXPECT_EQ(mailProgressText(stage, address), text) << "stage " << stage;
}

// gtest builds this fixture anew for each test, so each test starts with a temporary profile of
// its own.
class MailSettings : public testing::Test {
protected:
    test::TemporaryProfile m_temp{"mail-settings"};
};

// Without a keyring, the profile holds the scrambled form and readMailPassword returns the clear
// text. The password holds 'Z', '[' and byte 1, so their handling is stored and read back too; a
// slot never written reads as empty.
TEST_F(MailSettings, PasswordsAreStoredScrambledAndReadInTheClear) {
    Profile profile(*m_temp.store);
    const std::string password = "Zapped [0] \x01 pass";
    ASSERT_TRUE(writeMailPassword(profile, settings::Password1, password));
    EXPECT_EQ(settings::Password1.read(profile), PasswordScramble(password));
    EXPECT_EQ(readMailPassword(profile, settings::Password1), password);
    EXPECT_EQ(readMailPassword(profile, settings::Password2), "");
}

// The second login stays empty until Use2Pop3Servers is on, even with its address and password
// stored; with a null keyring the passwords come from the profile.
TEST_F(MailSettings, TimerCheckTakesTheSecondMailboxOnlyWhileItIsOn) {
    Profile profile(*m_temp.store);
    ASSERT_TRUE(settings::Pop3Server1.write(profile, "alice@pop.example.org"));
    ASSERT_TRUE(writeMailPassword(profile, settings::Password1, "one"));
    ASSERT_TRUE(settings::Pop3Server2.write(profile, "bob@pop.example.org:995"));
    ASSERT_TRUE(writeMailPassword(profile, settings::Password2, "two"));
    ASSERT_TRUE(settings::PlayMailSound.write(profile, settings::kOn));

    // The sound flag comes from PlayMailSound, set to kOn just above.
    MailCheckRequest request = readMailCheckRequest(profile, nullptr);
    EXPECT_EQ(request.first, (MailboxLogin{"alice@pop.example.org", "one"}));
    EXPECT_EQ(request.second, MailboxLogin{});
    EXPECT_TRUE(request.playSound);

    ASSERT_TRUE(settings::Use2Pop3Servers.write(profile, settings::kOn));
    request = readMailCheckRequest(profile, nullptr);
    EXPECT_EQ(request.second, (MailboxLogin{"bob@pop.example.org:995", "two"}));
}

using test::FakeKeyring;

// The mailbox address is also the key the keyring holds the password under.
constexpr const char* kAlice = "alice@pop.example.org";

// With a keyring, the password goes there under the address, and the profile field is written
// empty.
TEST_F(MailSettings, WithAKeyringPasswordsLiveThereAndTheProfileHoldsNone) {
    Profile profile(*m_temp.store);
    FakeKeyring keyring;
    ASSERT_TRUE(settings::Pop3Server1.write(profile, kAlice));
    ASSERT_TRUE(writeMailPassword(profile, settings::Password1, kAlice, "s3cret", &keyring));
    EXPECT_EQ(keyring.secrets[kAlice], "s3cret");
    EXPECT_EQ(settings::Password1.read(profile), "");
    EXPECT_EQ(readMailPassword(profile, settings::Password1, kAlice, &keyring), "s3cret");
    EXPECT_EQ(readMailCheckRequest(profile, &keyring).first, (MailboxLogin{kAlice, "s3cret"}));

    // An emptied password is forgotten by the keyring too.
    ASSERT_TRUE(writeMailPassword(profile, settings::Password1, kAlice, "", &keyring));
    // An empty password erases the keyring entry instead of storing an empty one.
    EXPECT_TRUE(keyring.secrets.empty());
    EXPECT_EQ(readMailPassword(profile, settings::Password1, kAlice, &keyring), "");
}

// A scrambled password from before moves into the keyring when it is first read; while the
// keyring refuses it, the profile keeps it.
TEST_F(MailSettings, ScrambledPasswordMovesIntoTheKeyringOnFirstUse) {
    Profile profile(*m_temp.store);
    FakeKeyring keyring;
    ASSERT_TRUE(writeMailPassword(profile, settings::Password1, "old one"));

    // A refusing keyring makes the read fall back to the scrambled profile value and leave it
    // where it is.
    keyring.refuses = true;
    EXPECT_EQ(readMailPassword(profile, settings::Password1, kAlice, &keyring), "old one");
    EXPECT_EQ(settings::Password1.read(profile), PasswordScramble("old one")) << "kept while refused";

    keyring.refuses = false;
    // Once the keyring accepts it, this read moves the password and empties the profile field; the
    // read after it finds the password in the keyring alone.
    EXPECT_EQ(readMailPassword(profile, settings::Password1, kAlice, &keyring), "old one");
    EXPECT_EQ(keyring.secrets[kAlice], "old one");
    EXPECT_EQ(settings::Password1.read(profile), "");
    EXPECT_EQ(readMailPassword(profile, settings::Password1, kAlice, &keyring), "old one");
}

struct NoKeyringCase {
    const char* name;
    bool given;    // a keyring object at all
    bool answers;  // it answers
    const char* address;
};
void PrintTo(const NoKeyringCase& row, std::ostream* out) { *out << row.name; }

// Takes the temporary profile from MailSettings and adds a parameter row.
class MailSettingsWithoutKeyring : public MailSettings, public ::testing::WithParamInterface<NoKeyringCase> {};

// Without a keyring that answers (or without an address to find the password by), the
// profile keeps the password scrambled, as it always did.
TEST_P(MailSettingsWithoutKeyring, ProfileKeepsItScrambled) {
    Profile profile(*m_temp.store);
    // The keyring is made even when it is not handed over, so its empty secrets show that nothing
    // reached it in either case.
    FakeKeyring keyring;
    keyring.answers = GetParam().answers;
    SecretStore* given = GetParam().given ? &keyring : nullptr;
    ASSERT_TRUE(writeMailPassword(profile, settings::Password2, GetParam().address, "two", given));
    EXPECT_EQ(settings::Password2.read(profile), PasswordScramble("two"));
    EXPECT_EQ(readMailPassword(profile, settings::Password2, GetParam().address, given), "two");
    EXPECT_TRUE(keyring.secrets.empty());
}

// One row passes no keyring at all, the other a keyring that does not answer; both must keep the
// scrambled password in the profile.
INSTANTIATE_TEST_SUITE_P(Cases, MailSettingsWithoutKeyring,
                         ::testing::Values(NoKeyringCase{"NoKeyring", false, false, kAlice},
                                           NoKeyringCase{"KeyringSilent", true, false, kAlice}),
                         [](const auto& row) { return std::string(row.param.name); });

// A slot without an address holds no mailbox: the password its field still holds is kept
// nowhere, with a keyring or without, and one kept before goes.
TEST_F(MailSettings, NoAddressKeepsNoPassword) {
    // Runs the same steps with the keyring and without: a scrambled password is written first,
    // then writing with an empty address and "two" as the password clears it.
    Profile profile(*m_temp.store);
    FakeKeyring keyring;
    for (SecretStore* given : {static_cast<SecretStore*>(&keyring), static_cast<SecretStore*>(nullptr)}) {
        ASSERT_TRUE(writeMailPassword(profile, settings::Password2, "two"));
        ASSERT_TRUE(writeMailPassword(profile, settings::Password2, "", "two", given));
        EXPECT_EQ(settings::Password2.read(profile), "");
        EXPECT_TRUE(keyring.secrets.empty());
    }
}

// Minutes times 60000; 120 minutes, the top of the range the E-mail page accepts, gives 7200000.
TEST(MailCheckPeriod, IsTheMinutesInMilliseconds) {
    EXPECT_EQ(mailCheckPeriodMs(1), 60000);
    EXPECT_EQ(mailCheckPeriodMs(120), 7200000);
}

struct RefusalCase {
    const char* name;
    long verifyResult;
    const char* said;
};
void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class CertificateRefusal : public testing::TestWithParam<RefusalCase> {};

// OpenSSL verification codes map to short reasons: an unknown issuer and a self-signed certificate
// both give "unknown authority", and a host or IP mismatch both give "issued for another name". A
// code without its own wording, such as a bad signature, gets OpenSSL's own text.
TEST_P(CertificateRefusal, NamesTheReason) { EXPECT_EQ(certificateRefusal(GetParam().verifyResult), GetParam().said); }

INSTANTIATE_TEST_SUITE_P(
    Reasons, CertificateRefusal,
    testing::Values(RefusalCase{"IssuerUnknown", X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "unknown authority"},
                    RefusalCase{"SelfSigned", X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, "unknown authority"},
                    RefusalCase{"OtherHostName", X509_V_ERR_HOSTNAME_MISMATCH, "issued for another name"},
                    RefusalCase{"OtherAddress", X509_V_ERR_IP_ADDRESS_MISMATCH, "issued for another name"},
                    RefusalCase{"Expired", X509_V_ERR_CERT_HAS_EXPIRED, "expired"},
                    RefusalCase{"InOpenSslsWords", X509_V_ERR_CERT_SIGNATURE_FAILURE,
                                X509_verify_cert_error_string(X509_V_ERR_CERT_SIGNATURE_FAILURE)}),
    [](const auto& row) { return std::string(row.param.name); });

// reset drops both slots, so each reads 0 afterwards, even for the address it held.
TEST(LastMailCounts, ResetClearsBothMailboxes) {
    LastMailCounts counts;
    counts.set(mailbox::First, "a@x", 3);
    counts.set(mailbox::Second, "b@y", 5);
    EXPECT_EQ(counts.of(mailbox::First, "a@x"), 3);
    EXPECT_EQ(counts.of(mailbox::Second, "b@y"), 5);
    counts.reset();
    EXPECT_EQ(counts.of(mailbox::First, "a@x"), 0);
    EXPECT_EQ(counts.of(mailbox::Second, "b@y"), 0);
}

// A count belongs to the mailbox it was found in: another address in the slot, or the
// same address in the other slot, has none.
TEST(LastMailCounts, CountBelongsToTheAddress) {
    LastMailCounts counts;
    // The port is part of the address matched; "a@x:11205" is one whole key.
    counts.set(mailbox::First, "a@x:11205", 12);
    EXPECT_EQ(counts.of(mailbox::First, "a@x:11205"), 12);
    EXPECT_EQ(counts.of(mailbox::First, "a@y"), 0);
    EXPECT_EQ(counts.of(mailbox::Second, "a@x:11205"), 0);
    // A slot holds one address and its count, so setting another address drops the earlier count,
    // and addressOf reports the new one.
    counts.set(mailbox::First, "a@y", 2);
    EXPECT_EQ(counts.of(mailbox::First, "a@x:11205"), 0);
    EXPECT_EQ(counts.addressOf(mailbox::First), "a@y");
}

}  // namespace
}  // namespace quorvel
