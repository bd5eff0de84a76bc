/* Preloaded beside libfaketime in the faked-date runs. libfaketime 0.9.10 opens a named semaphore
 * that every process of the run takes on each reading of the clock; a test process killed on
 * purpose while holding it stops every other process for good. The runs need no shared start
 * time (the offset is fixed), so the library's semaphore is refused here: it then works alone in
 * each process, as it does on platforms without named semaphores. Other semaphores pass. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <stdarg.h>
#include <string.h>
#include <sys/types.h>

sem_t *sem_open(const char *name, int oflag, ...)
{
    static sem_t *(*real)(const char *, int, ...);
    if (name && strncmp(name, "/faketime_sem_", 14) == 0) {
        errno = ENOSYS;
        return SEM_FAILED;
    }
    if (!real)
        real = (sem_t * (*)(const char *, int, ...)) dlsym(RTLD_NEXT, "sem_open");
    if (oflag & O_CREAT) {
        va_list ap;
        va_start(ap, oflag);
        const mode_t mode = (mode_t)va_arg(ap, unsigned int);
        const unsigned int value = va_arg(ap, unsigned int);
        va_end(ap);
        return real(name, oflag, mode, value);
    }
    return real(name, oflag);
}
