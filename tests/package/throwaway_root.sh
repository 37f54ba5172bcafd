#!/usr/bin/env bash
# Runs a command as root on this very system, but with /usr, /etc, /var, /tmp and the given
# folders writable only for it: a private mount namespace lays an overlay over each, its changes
# held in memory and gone when the command ends. So a test can run "sudo apt install" or
# "sudo cmake --install" as a user would, and leave no trace.
# usage: throwaway_root.sh FOLDER... -- COMMAND...   (needs root: unshare, mount)
set -euo pipefail
folders=(/usr /etc /var /tmp)
while [[ $1 != -- ]]; do folders+=("$(realpath "$1")"); shift; done
shift
exec unshare --mount --propagation private bash -c '
    set -euo pipefail
    mount -t tmpfs velmora-throwaway /dev/shm   # the overlays keep their changes here
    count=$1; shift
    for ((i = 0; i < count; i++)); do
        folder=$1; shift
        mkdir -p "/dev/shm/$i/upper" "/dev/shm/$i/work"
        mount -t overlay velmora-throwaway -o "lowerdir=$folder,upperdir=/dev/shm/$i/upper,workdir=/dev/shm/$i/work" "$folder"
    done
    exec "$@"' throwaway "${#folders[@]}" "${folders[@]}" "$@"
