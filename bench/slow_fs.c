/* A read-only pass-through of FOLDER at MOUNTPOINT that waits DELAY_MS milliseconds (1 unless
 * given) before every open and every read, as a network share or a scanned disk answers: what a
 * run that reads one file at a time waits for. Requests are served by many threads, each waiting
 * on its own, as a share serves its clients side by side. Runs in the foreground until unmounted
 * (fusermount -u MOUNTPOINT).
 *
 * Usage: slow_fs FOLDER MOUNTPOINT [DELAY_MS]   (Debian: libfuse3-dev to build, fuse3 to run)
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static const char usage[] = "usage: slow_fs FOLDER MOUNTPOINT [DELAY_MS]\n";

static int root_fd = -1;
static struct timespec delay;

/* FUSE's paths start at the mount's root, "/"; the folder's own calls take them relative to it. */
static const char* relative(const char* path) {
    while (*path == '/') {
        path++;
    }
    return *path ? path : ".";
}

/* Only this request's thread waits: the others go on. */
static void wait_delay(void) {
    struct timespec left = delay;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

static int slow_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    return fstatat(root_fd, relative(path), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int slow_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    int fd = openat(root_fd, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    DIR* dir = fdopendir(fd);
    if (dir == NULL) {
        int error = errno;
        close(fd);
        return -error;
    }
    /* Offsets of 0: libfuse gathers the whole listing itself, and fails only out of memory. */
    int result = 0;
    errno = 0;
    for (struct dirent* entry; result == 0 && (entry = readdir(dir)) != NULL; errno = 0) {
        if (fill(buf, entry->d_name, NULL, 0, 0) != 0) {
            result = -ENOMEM;
        }
    }
    if (result == 0 && errno != 0) {
        result = -errno;
    }
    closedir(dir);
    return result;
}

static int slow_open(const char* path, struct fuse_file_info* fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY) {
        return -EROFS;
    }
    wait_delay();
    int fd = openat(root_fd, relative(path), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = (uint64_t)fd;
    return 0;
}

static int slow_read(const char* path, char* buf, size_t size, off_t offset,
                     struct fuse_file_info* fi) {
    (void)path;
    wait_delay();
    ssize_t got = pread((int)fi->fh, buf, size, offset);
    return got < 0 ? -errno : (int)got;
}

static int slow_release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);  // read-only: nothing a failed close could lose
    return 0;
}

static int slow_statfs(const char* path, struct statvfs* st) {
    (void)path;
    return fstatvfs(root_fd, st) == 0 ? 0 : -errno;
}

static const struct fuse_operations operations = {
    .getattr = slow_getattr,
    .open = slow_open,
    .read = slow_read,
    .statfs = slow_statfs,
    .release = slow_release,
    .readdir = slow_readdir,
};

/* DELAY_MS as a number of milliseconds, fractions allowed; 0 waits for nothing. */
static int parse_delay(const char* text) {
    char* end = NULL;
    errno = 0;
    double ms = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(ms >= 0 && ms <= 60000)) {
        return -1;
    }
    long long ns = (long long)(ms * 1e6);
    delay.tv_sec = (time_t)(ns / 1000000000);
    delay.tv_nsec = (long)(ns % 1000000000);
    return 0;
}

int main(int argc, char* argv[]) {
    if ((argc != 3 && argc != 4) || parse_delay(argc == 4 ? argv[3] : "1") != 0) {
        fputs(usage, stderr);
        return 2;
    }
    root_fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) {
        perror(argv[1]);
        return 1;
    }
    /* Open to every user when root mounts it, so that Wine's unprivileged user reads it too.
     * Up to 64 threads where libfuse caps them (ten by default), so that many readers at once
     * never queue behind each other's waits. libfuse 3.14 neither caps them nor reads the option;
     * its line on standard error about an invalid thread count is harmless. */
    static char for_all[] = "ro,fsname=slow_fs,max_threads=64,allow_other";
    static char for_this_user[] = "ro,fsname=slow_fs,max_threads=64";
    char* args[] = {argv[0], argv[2], "-f", "-o", geteuid() == 0 ? for_all : for_this_user, NULL};
    int status = fuse_main(5, args, &operations, NULL);
    close(root_fd);
    return status;
}
