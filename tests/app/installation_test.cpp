// Where an instance's settings and lock are, and the tags that tell its
// attachments apart from every other installation's.
#include "app/installation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/failure_matchers.h"
#include "tests/support/temp_dir.h"

namespace velkaro {
namespace {

using test::ThrowsText;

TEST(Installation, AnInstanceNameBecomesAFolderAUnitAndATagSoOnlyAFewCharactersPass) {
    // The last name has exactly 32 characters, 26 letters and 6 digits; the same name with one
    // digit more stands among the refused ones. A hyphen may end a name but not begin it.
    for (const char* good : {"filiale2", "a", "0", "nord-2", "x-", "abcdefghijklmnopqrstuvwxyz012345"}) {
        SCOPED_TRACE(good);
        EXPECT_NO_THROW(CheckInstanceName(good));
    }
    // name holds the bytes as given, shown the text that the message must quote; the UTF-8 bytes
    // C3 BC therefore appear there as one ü.
    const struct {
        const char* name;
        const char16_t* shown;
    } bad[] = {
        {"", u""},
        {"Filiale2", u"Filiale2"},
        {"-v", u"-v"},
        {"..", u".."},
        {"a/b", u"a/b"},
        {"a b", u"a b"},
        {"a_b", u"a_b"},
        {"f\xC3\xBCr", u"für"},
        {"abcdefghijklmnopqrstuvwxyz0123456", u"abcdefghijklmnopqrstuvwxyz0123456"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT([&] { CheckInstanceName(c.name); },
                    ThrowsText(std::u16string(u"Ungültiger Name der Instanz: '") + c.shown +
                               u"' (a-z, 0-9 und -, höchstens 32 Zeichen, nicht mit - beginnend)"));
    }
}

TEST(Installation, AnInstanceLivesInAFolderOfItsNameBesideTheRealSettings) {
    // Without an instance the settings lie beside the executable, and the settings folder may stay
    // empty. With one, the executable gives only the file name: /opt/vk/velkaro-test.bin becomes
    // velkaro-test.ini in /opt/vk/n. A settings folder of / must not lead to a double slash.
    const struct {
        const char* executable;
        const char* settingsFolder;
        const char* instance;
        InstallationPlace expected;
    } cases[] = {
        {"/usr/lib/velkaro/velkaro", "", "", {"/usr/lib/velkaro/velkaro.ini", "/usr/lib/velkaro", ""}},
        {"/usr/lib/velkaro/velkaro",
         "/etc/velkaro",
         "filiale2",
         {"/etc/velkaro/filiale2/velkaro.ini", "/etc/velkaro/filiale2", "filiale2"}},
        {"/opt/vk/velkaro-test.bin", "/opt/vk", "n", {"/opt/vk/n/velkaro-test.ini", "/opt/vk/n", "n"}},
        {"/velkaro", "/", "n", {"/n/velkaro.ini", "/n", "n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.executable) + " " + c.instance);
        const InstallationPlace place = PlaceFor(c.executable, c.settingsFolder, c.instance);
        EXPECT_EQ(place.settingsPath, c.expected.settingsPath);
        EXPECT_EQ(place.lockFolder, c.expected.lockFolder);
        EXPECT_EQ(place.instance, c.expected.instance);
    }
}

TEST(Installation, TheRealSettingsFolderFollowsTheLinkOfTheSettingsEvenBeforeTheyExist) {
    const test::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.File("etc"));
    fs::create_directories(dir.File("lib"));
    fs::create_directories(dir.File("copy"));
    dir.Write("etc/velkaro.ini", "");
    fs::create_symlink(dir.File("etc/velkaro.ini"), dir.File("lib/velkaro.ini"));
    // Both relative links lead to files that do not exist; what differs is the folder. etc is
    // there, so later.ini resolves to it, while nowhere is missing, and the folder of the link
    // itself is the answer.
    fs::create_symlink("../etc/later.ini", dir.File("lib/later.ini"));
    fs::create_symlink("../nowhere/x.ini", dir.File("lib/lost.ini"));
    dir.Write("copy/velkaro.ini", "");
    // Followed links are expected in canonical form, since the temporary folder's own path may
    // contain links. Where nothing is followed, the folder must come back as it was passed.
    const std::string real = fs::canonical(dir.Path()).string();
    const struct {
        const char* settings;
        std::string folder;
    } cases[] = {
        {"lib/velkaro.ini", real + "/etc"},     {"lib/later.ini", real + "/etc"},
        {"lib/lost.ini", dir.File("lib")},      {"copy/velkaro.ini", dir.File("copy")},
        {"copy/missing.ini", dir.File("copy")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(RealSettingsFolder(dir.File(c.settings)), c.folder);
    }
}

TEST(Installation, TheTagsNameMachineFolderAndInstanceAndWithoutABootProveNothing) {
    // An empty instance adds neither a name nor a trailing colon.
    EXPECT_EQ(InstallationTag("3d12", "/usr/lib/velkaro", ""), "3d12:/usr/lib/velkaro");
    EXPECT_EQ(InstallationTag("3d12", "/usr/lib/velkaro", "filiale2"), "3d12:/usr/lib/velkaro:filiale2");
    EXPECT_EQ(LockTag("0915", 2049, 77), "0915:2049:77");
    EXPECT_EQ(LockTag("", 2049, 77), "");
    // The kernel's boot identity wins over what the environment says.
    EXPECT_EQ(BootId("00000000000000000000000000000001"), BootId(nullptr));
    // 32 is the length of a UUID's hex digits without its four hyphens.
    EXPECT_EQ(BootId(nullptr).size(), 32u);
}

}  // namespace
}  // namespace velkaro
