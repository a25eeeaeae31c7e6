#include "core/platform/DesktopHandler.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace quorvel {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// XDG folder lists hold absolute paths only; anything else is ignored.
std::vector<std::string> absoluteFolders(const std::string& list, const std::string& fallback) {
    std::vector<std::string> folders;
    for (const std::string& folder : split(list.empty() ? fallback : list, ':'))
        if (folder.front() == '/')
            folders.push_back(folder);
    return folders;
}

std::string absoluteOr(const std::string& folder, const std::string& fallback) {
    return !folder.empty() && folder.front() == '/' ? folder : fallback;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string unescaped(std::string_view value) {
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        case '\\':
            result += '\\';
            break;
        default:
            result += '\\';
            result += value[i];
        }
    }
    return result;
}

// The mimeapps.list files in the order they count: per folder the desktop-specific
// ones first.
std::vector<std::string> mimeappsFiles(const XdgFolders& folders) {
    std::vector<std::string> folderList{folders.configHome};
    folderList.insert(folderList.end(), folders.configDirs.begin(), folders.configDirs.end());
    folderList.push_back(folders.dataHome + "/applications");
    for (const std::string& folder : folders.dataDirs)
        folderList.push_back(folder + "/applications");

    std::vector<std::string> files;
    for (const std::string& folder : folderList) {
        for (const std::string& desktop : folders.desktops)
            files.push_back(std::string(folder).append("/").append(desktop).append("-mimeapps.list"));
        files.push_back(folder + "/mimeapps.list");
    }
    return files;
}

std::vector<std::string> applicationFolders(const XdgFolders& folders) {
    std::vector<std::string> result{folders.dataHome + "/applications"};
    for (const std::string& folder : folders.dataDirs)
        result.push_back(folder + "/applications");
    return result;
}

// The text of the installed desktop entry with this id. An id names its file below an
// "applications" folder with "/" written as "-" ("kde4-foo.desktop" may be kde4/foo.desktop).
std::optional<std::string> desktopEntry(const XdgFolders& folders, const std::string& id) {
    if (id.empty() || id.find('/') != std::string::npos || id.find("..") != std::string::npos)
        return std::nullopt;
    std::vector<std::string> names{id};
    std::string nested = id;
    for (std::size_t dash = nested.find('-'); dash != std::string::npos; dash = nested.find('-', dash + 1)) {
        nested[dash] = '/';
        names.push_back(nested);
    }
    for (const std::string& folder : applicationFolders(folders))
        for (const std::string& name : names)
            if (auto text = readFile(std::string(folder).append("/").append(name)))
                return text;
    return std::nullopt;
}

std::optional<std::string> usableExec(const XdgFolders& folders, const std::string& id) {
    const auto text = desktopEntry(folders, id);
    if (!text)
        return std::nullopt;
    if (desktopFileValue(*text, "Desktop Entry", "Hidden").value_or("") == "true")
        return std::nullopt;
    auto exec = desktopFileValue(*text, "Desktop Entry", "Exec");
    if (!exec || trimmed(*exec).empty())
        return std::nullopt;
    return exec;
}

std::vector<std::string> listedApplications(const std::string& fileText, std::string_view group,
                                            std::string_view mimeType) {
    return split(desktopFileValue(fileText, group, mimeType).value_or(""), ';');
}

}  // namespace

XdgFolders XdgFolders::fromEnvironment() {
    const std::string home = environment("HOME");
    XdgFolders folders;
    folders.configHome = absoluteOr(environment("XDG_CONFIG_HOME"), home + "/.config");
    folders.configDirs = absoluteFolders(environment("XDG_CONFIG_DIRS"), "/etc/xdg");
    folders.dataHome = absoluteOr(environment("XDG_DATA_HOME"), home + "/.local/share");
    folders.dataDirs = absoluteFolders(environment("XDG_DATA_DIRS"), "/usr/local/share:/usr/share");
    for (std::string desktop : split(environment("XDG_CURRENT_DESKTOP"), ':')) {
        for (char& c : desktop)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        folders.desktops.push_back(desktop);
    }
    return folders;
}

std::optional<std::string> desktopFileValue(std::string_view text, std::string_view group, std::string_view key) {
    bool inGroup = false;
    for (const std::string& rawLine : split(text, '\n')) {
        const std::string_view line = trimmed(rawLine);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inGroup = line.size() == group.size() + 2 && line.substr(1, group.size()) == group && line.back() == ']';
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inGroup && equals != std::string_view::npos && trimmed(line.substr(0, equals)) == key)
            return unescaped(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

std::optional<std::string> defaultHandlerExec(const XdgFolders& folders, std::string_view mimeType) {
    std::vector<std::string> defaults;
    std::vector<std::string> associated;
    std::set<std::string> removed;
    for (const std::string& path : mimeappsFiles(folders)) {
        const auto text = readFile(path);
        if (!text)
            continue;
        for (std::string& id : listedApplications(*text, "Default Applications", mimeType))
            defaults.push_back(std::move(id));
        for (std::string& id : listedApplications(*text, "Added Associations", mimeType))
            if (!removed.count(id))
                associated.push_back(std::move(id));
        for (std::string& id : listedApplications(*text, "Removed Associations", mimeType))
            removed.insert(std::move(id));
    }
    for (const std::string& folder : applicationFolders(folders)) {
        if (const auto text = readFile(folder + "/defaults.list"))
            for (std::string& id : listedApplications(*text, "Default Applications", mimeType))
                defaults.push_back(std::move(id));
    }
    for (const std::string& folder : applicationFolders(folders)) {
        if (const auto text = readFile(folder + "/mimeinfo.cache"))
            for (std::string& id : listedApplications(*text, "MIME Cache", mimeType))
                if (!removed.count(id))
                    associated.push_back(std::move(id));
    }

    for (const auto* list : {&defaults, &associated})
        for (const std::string& id : *list)
            if (auto exec = usableExec(folders, std::string(trimmed(id))))
                return exec;
    return std::nullopt;
}

}  // namespace quorvel
