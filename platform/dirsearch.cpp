#include "platform/dirsearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/sjis.h"

namespace dos {
namespace {

// The directory part of a search pattern, as a host directory name.
std::string directory_of(const char* pattern)
{
    const std::string host = host_name(pattern);
    const std::size_t slash = host.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

bool is_searchable(int dir_fd, const char* name)
{
    if (name[0] == '.')
        return false;
    struct stat st;
    if (::fstatat(dir_fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
        return false;
    return ::faccessat(dir_fd, name, R_OK, 0) == 0;
}

// The Shift-JIS name of a host name, or empty when the name would not come
// back unchanged through the path layer.
std::string dos_name_of(const char* host)
{
    std::string name = sjis::from_utf8(host);
    if (name.empty() || sjis::to_utf8(name) != host || std::strchr(host, '\\') != nullptr)
        return {};
    return name;
}

std::vector<std::string> list_files(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return names;
    const int fd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (!is_searchable(fd, e->d_name))
            continue;
        if (std::string name = dos_name_of(e->d_name); !name.empty())
            names.push_back(std::move(name));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return static_cast<unsigned char>(x) <
                                                                        static_cast<unsigned char>(y); });
    });
    return names;
}

}  // namespace

int findfirst(const char* pattern, find_t* found)
{
    found->names = list_files(directory_of(pattern));
    found->next = 0;
    return findnext(found);
}

int findnext(find_t* found)
{
    if (found->next >= found->names.size()) {
        found->name.clear();
        return -1;
    }
    found->name = found->names[found->next++];
    return 0;
}

bool same_file(const char* path_a, const char* path_b)
{
    struct stat a, b;
    return ::stat(host_name(path_a).c_str(), &a) == 0 && ::stat(host_name(path_b).c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace dos
