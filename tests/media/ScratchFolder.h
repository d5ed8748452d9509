// A folder of its own for a test's descriptor, ROM and state files, removed afterwards.
#pragma once

#include "common/Types.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

class ScratchFolder {
public:
    /// A new folder of this test's own: the system makes it under a name no other folder
    /// has, and fails rather than hand out one that exists (a test whose folder another test
    /// shares sees its files change or vanish, now and then, when tests run side by side).
    ScratchFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "quill-test-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("no scratch folder");
        root = name;
        // Readable and searchable by others, as a folder made by hand, for tests that run a
        // part as another user.
        std::filesystem::permissions(
            root,
            std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
            std::filesystem::perm_options::add);
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    /// The folder with its trailing separator, as descriptors are given it.
    std::string folder() const { return root.string() + "/"; }
    std::string path(const std::string& name) const { return folder() + name; }

    /// Writes a file, making its subfolders.
    void write(const std::string& name, const std::vector<u8>& bytes) const {
        const std::filesystem::path p = root / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << p;
    }
    void writeText(const std::string& name, const std::string& text) const {
        write(name, std::vector<u8>(text.begin(), text.end()));
    }
    std::vector<u8> read(const std::string& name) const {
        std::ifstream in(root / name, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(root / name); }

private:
    std::filesystem::path root;
};
