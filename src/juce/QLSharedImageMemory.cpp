// The framework draws its windows into X images in System V shared memory, made readable and
// writable by every local user (mode 0777) and removed only when the image is deleted: another
// user could open the pictures of the program's windows, and a program that was killed left its
// images in memory for good. Every link of the framework's window code routes its two calls here
// (-Wl,--wrap=shmget,--wrap=shmat): a private segment is its owner's alone, and it is marked for
// removal as soon as this process has it attached, so that it goes with the last process that
// holds it (the display server attaches a marked segment by its id, as Linux allows).

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

extern "C"
{
int __real_shmget (key_t key, size_t size, int flags);
void* __real_shmat (int id, const void* address, int flags);

int __wrap_shmget (key_t key, size_t size, int flags)
{
    if (key == IPC_PRIVATE)
        flags = (flags & ~0777) | 0600;
    return __real_shmget (key, size, flags);
}

void* __wrap_shmat (int id, const void* address, int flags)
{
    void* attached = __real_shmat (id, address, flags);
    shmid_ds state {};
    if (attached != (void*) -1 && shmctl (id, IPC_STAT, &state) == 0
        && state.shm_perm.__key == IPC_PRIVATE && state.shm_cpid == getpid())
        shmctl (id, IPC_RMID, nullptr);
    return attached;
}
}
