// Opening data files by name (see input_open.h).
#include "store/input_open.h"

#include "files/file_io.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int refuse(InputRefusal* why, InputRefusal what) {
    if (why) *why = what;
    return -1;
}

// Opens path, judging the link at its last component, if any, and the
// links its target leads to (links_left more at most).
int open_path(const std::string& path, int links_left, InputRefusal* why) {
    const int fd = file_io_open_read(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info;
        if (::fstat(fd, &info) != 0) {
            ::close(fd);
            return refuse(why, INPUT_UNREADABLE);
        }
        if (!S_ISREG(info.st_mode)) {
            ::close(fd);
            return refuse(why, INPUT_NOT_REGULAR);
        }
        if (why) *why = INPUT_OPENED;
        return fd;
    }
    if (errno == ENOENT || errno == ENOTDIR) return refuse(why, INPUT_MISSING);
    if (errno != ELOOP) return refuse(why, INPUT_UNREADABLE);

    // O_NOFOLLOW met a link. Its owner and its target are those of one link:
    // the same inode, owner and change time before and after the target is
    // read (a link's text never changes; another link put in its place is
    // another inode, and one renamed away and back has a new change time).
    struct stat before, after, folder;
    char target[PATH_MAX];
    if (::lstat(path.c_str(), &before) != 0 || !S_ISLNK(before.st_mode)) return refuse(why, INPUT_UNREADABLE);
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof target)) return refuse(why, INPUT_UNREADABLE);
    if (::lstat(path.c_str(), &after) != 0 || after.st_ino != before.st_ino || after.st_dev != before.st_dev ||
        after.st_uid != before.st_uid || after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
        after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
        return refuse(why, INPUT_UNTRUSTED_LINK);
    const std::string folder_name = file_io_folder_of(path);
    if (::stat(folder_name.c_str(), &folder) != 0) return refuse(why, INPUT_UNREADABLE);
    if (!input_link_trusted(::geteuid(), before.st_uid, folder.st_uid, folder.st_mode))
        return refuse(why, INPUT_UNTRUSTED_LINK);
    if (links_left == 0) return refuse(why, INPUT_UNREADABLE);
    std::string next(target, static_cast<size_t>(length));
    if (next[0] != '/') next = folder_name + "/" + next;
    return open_path(next, links_left - 1, why);
}

}  // namespace

int input_link_trusted(uid_t user, uid_t link_owner, uid_t folder_owner, mode_t folder_mode) {
    if (link_owner == user) return 1;
    if (link_owner == 0 && folder_owner == 0) return 1;
    const bool others_write = (folder_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !others_write && (folder_owner == user || folder_owner == 0);
}

int input_open(const char* name, InputRefusal* why) {
    if (!name || !*name) return refuse(why, INPUT_MISSING);
    return open_path(name, INPUT_LINKS_MAX, why);
}

InputRefusal input_check(const char* name) {
    InputRefusal why = INPUT_OPENED;
    const int fd = input_open(name, &why);
    if (fd >= 0) ::close(fd);
    return why;
}

const char* input_refusal_text(InputRefusal why) {
    switch (why) {
        case INPUT_OPENED: return "";
        case INPUT_MISSING: return "fichier introuvable";
        case INPUT_NOT_REGULAR: return "ce n'est pas un fichier ordinaire";
        case INPUT_UNTRUSTED_LINK: return "lien symbolique d'un autre utilisateur dans un dossier partage, non suivi";
        case INPUT_UNREADABLE: return "lecture impossible";
    }
    return "lecture impossible";
}
