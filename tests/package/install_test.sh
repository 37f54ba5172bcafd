#!/usr/bin/env bash
# Installing from the build tree, as the README says: into a prefix, staged under DESTDIR, and
# the uninstall target, which removes what the prefix install wrote and nothing of the staged
# tree. Then, as root, the README's own commands word for word in a throwaway root
# (readme_commands.sh), the Debian package and apt included.
# usage: install_test.sh SOURCE_DIR BUILD_DIR VERSION
set -u
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib.sh"
source_dir=$1 build=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix stage=$scratch/stage record=$build/velmora_installed.txt
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

out=$(cmake --install "$build" --strip --prefix "$prefix" 2>&1); check "install into a prefix" $? "$out"
files=$(cd "$prefix" && find . -type f | sort)
[[ $(wc -l <<<"$files") == 13 && -x $prefix/bin/velmora && -f $prefix/lib/$multiarch/velmora/velmora-photo.so ]]
check "13 files, the programs and the photo module among them" $? "$files"
[[ $(sort "$record") == "$(sed "s|^\.|$prefix|" <<<"$files")" ]]; check "the record lists them" $? "$(cat "$record")"
out=$(update-desktop-database "$prefix/share/applications" 2>&1); check "update-desktop-database on the prefix" $? "$out"
out=$(gtk-update-icon-cache -f -t "$prefix/share/icons/hicolor" 2>&1); check "gtk-update-icon-cache -f -t on the prefix" $? "$out"

out=$(DESTDIR=$stage cmake --install "$build" --strip --prefix /usr 2>&1); check "staged install" $? "$out"
grep -q "^$prefix/bin/velmora\$" "$record" && ! grep -q '^/usr/' "$record"
check "staging leaves the record alone" $? "$(cat "$record")"

out=$(cmake --build "$build" --target uninstall 2>&1); check "the uninstall target" $? "$out"
left=$(find "$prefix" -type f; find "$prefix" -type d -name velmora)
[[ -z $left ]]; check "nothing is left in the prefix: no file, no cache, no velmora folder" $? "$left"
[[ $(cd "$stage/usr" && find . -type f | sort) == "$files" ]]; check "the staged tree is untouched" $?
[[ ! -e $record ]]; check "the record is gone with what it listed" $?

if [[ $(id -u) != 0 ]] || ! unshare --mount true 2>/dev/null; then
    echo "skip the README's commands as root: not root, or no mount namespace allowed here"
else
    bash "$here/throwaway_root.sh" "$build" -- bash "$here/readme_commands.sh" "$source_dir" "$build" "$version"
    check "the README's commands, as root, in a throwaway root" $?
fi
summary
