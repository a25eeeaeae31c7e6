// Finding the program the desktop opens web pages with, from the freedesktop files of a
// folder tree made for each test.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/platform/DesktopHandler.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder tree under the system temp directory, and m_folders points the
// four freedesktop search roots into it: config for the user's configuration, etc-xdg for the
// system configuration, data for the user's data and usr-share for the system data.
class DesktopHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep runs apart, e.g.
        // desktop-handler-4242-DesktopSpecificListComesFirst, so two test binaries running at
        // once, or two tests in one run, never share files.
        m_root = fs::temp_directory_path() / ("desktop-handler-" + std::to_string(::getpid()) + "-" + info->name());
        // Clears whatever an earlier run with the same pid and name left behind, so every test
        // starts from an empty tree.
        fs::remove_all(m_root);
        m_folders.configHome = (m_root / "config").string();
        m_folders.configDirs = {(m_root / "etc-xdg").string()};
        m_folders.dataHome = (m_root / "data").string();
        m_folders.dataDirs = {(m_root / "usr-share").string()};
    }
    void TearDown() override { fs::remove_all(m_root); }

    void write(const std::string& relative, const std::string& text) {
        const fs::path path = m_root / relative;
        // Parent folders are made on demand, so a test can write a nested path such as
        // usr-share/applications/kde4/nested.desktop in one call.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void application(const std::string& relative, const std::string& exec, const std::string& extra = "") {
        // The extra keys go in before Exec, so a test can add a line such as Hidden=true and Exec
        // stays last.
        write(relative, "[Desktop Entry]\nType=Application\nName=Some\n" + extra + "Exec=" + exec + "\n");
    }
    // The lookup runs afresh on each call, so a test can add files or change m_folders and then
    // ask again.
    std::optional<std::string> html() const { return defaultHandlerExec(m_folders, "text/html"); }

    fs::path m_root;
    XdgFolders m_folders;
};

TEST_F(DesktopHandlerTest, UserDefaultWinsOverSystemDefaultAndCache) {
    application("usr-share/applications/system.desktop", "system %u");
    application("data/applications/mine.desktop", "mine %u");
    application("usr-share/applications/cached.desktop", "cached %u");
    write("usr-share/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=cached.desktop;\n");
    write("etc-xdg/mimeapps.list", "[Default Applications]\ntext/html=system.desktop\n");
    // With only the system list present, its default beats the cache entry, even though both
    // programs are installed.
    EXPECT_EQ(html(), "system %u");
    write("config/mimeapps.list",
          "[Added Associations]\ntext/html=system.desktop;\n"
          "[Default Applications]\ntext/plain=x.desktop\ntext/html=mine.desktop;system.desktop;\n");
    // The user's list now names mine.desktop first. The Added Associations group and the
    // text/plain line play no part in the result.
    EXPECT_EQ(html(), "mine %u");
}

TEST_F(DesktopHandlerTest, DesktopSpecificListComesFirst) {
    application("data/applications/plain.desktop", "plain %u");
    application("data/applications/gnomeish.desktop", "gnomeish %u");
    write("config/mimeapps.list", "[Default Applications]\ntext/html=plain.desktop\n");
    write("config/gnome-mimeapps.list", "[Default Applications]\ntext/html=gnomeish.desktop\n");
    EXPECT_EQ(html(), "plain %u");
    // Naming gnome as a current desktop makes gnome-mimeapps.list count. It is read ahead of
    // mimeapps.list in the same folder.
    m_folders.desktops = {"gnome"};
    EXPECT_EQ(html(), "gnomeish %u");
}

TEST_F(DesktopHandlerTest, MissingHiddenAndExeclessEntriesArePassedOver) {
    application("data/applications/hidden.desktop", "hidden %u", "Hidden=true\n");
    write("data/applications/noexec.desktop", "[Desktop Entry]\nType=Application\nName=No\n");
    application("usr-share/applications/kde4/nested.desktop", "nested %u");
    write("config/mimeapps.list",
          "[Default Applications]\ntext/html=gone.desktop;hidden.desktop;noexec.desktop;kde4-nested.desktop;\n");
    // The list is tried in order: gone.desktop has no file, hidden.desktop has Hidden=true, and
    // noexec.desktop has no Exec. So kde4-nested.desktop is taken, and it is found in the kde4
    // subfolder of applications.
    EXPECT_EQ(html(), "nested %u");
}

TEST_F(DesktopHandlerTest, AssociationsWhenNoDefaultIsInstalled) {
    application("usr-share/applications/old.desktop", "old %f");
    application("usr-share/applications/cached.desktop", "cached %u");
    write("config/mimeapps.list", "[Default Applications]\ntext/html=gone.desktop\n"
                                  "[Removed Associations]\ntext/html=old.desktop\n");
    write("usr-share/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=old.desktop;cached.desktop;\n");
    // The user's default is not installed. Removed Associations drops old.desktop from the cache's
    // candidates, which leaves cached.desktop.
    EXPECT_EQ(html(), "cached %u");
    write("usr-share/applications/defaults.list", "[Default Applications]\ntext/html=old.desktop\n");
    // A default named in defaults.list is taken even though the user removed it as an association.
    EXPECT_EQ(html(), "old %f");
}

TEST_F(DesktopHandlerTest, NothingWhenNoProgramHandlesTheType) {
    EXPECT_EQ(html(), std::nullopt);
    application("data/applications/viewer.desktop", "viewer %f");
    write("data/applications/mimeinfo.cache", "[MIME Cache]\nimage/png=viewer.desktop;\n");
    // A cache line for image/png gives nothing for text/html.
    EXPECT_EQ(html(), std::nullopt);
}

TEST(DesktopFileValue, ReadsTheKeyOfItsGroupWithEscapesUndone) {
    const std::string text = "# comment\n[Desktop Action new]\nExec=wrong\n"
                             "[Desktop Entry]\nExec[de]=localised\nExec = \"/opt/My\\sApp/run\" \\\\x %u \n"
                             "Name=App\n[Other]\nExec=other\n";
    // The lines before the group, the comment, other groups such as the Desktop Action, and the
    // localised Exec[de] are all passed over. Blanks around = and at the end are dropped, \s
    // becomes a space, and a doubled backslash becomes one backslash.
    EXPECT_EQ(desktopFileValue(text, "Desktop Entry", "Exec"), "\"/opt/My App/run\" \\x %u");
    EXPECT_EQ(desktopFileValue(text, "Desktop Entry", "Name"), "App");
    EXPECT_EQ(desktopFileValue(text, "Desktop Entry", "Icon"), std::nullopt);
    EXPECT_EQ(desktopFileValue(text, "Other", "Exec"), "other");
}

}  // namespace
}  // namespace quorvel
