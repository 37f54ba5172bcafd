#!/usr/bin/env bash
# The README's commands for installing and uninstalling, run as it shows them, as root, in a
# throwaway root (throwaway_root.sh): the Debian package, then an install into /usr/local over
# it with the menu's caches refreshed, a staged install, the uninstall target, apt remove.
# Each command must stand in the README word for word; its build tree is the one under test.
# usage: readme_commands.sh SOURCE_DIR BUILD_DIR VERSION
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
source_dir=$1 build=$2 version=$3
sudo() { "$@"; } # root already, where sudo itself may not even be installed

# run COMMAND: checks that the README shows it, then runs it in this shell, as a user types it
# (a "cd" stays, a question is answered yes), with its build tree made ours.
run() {
    grep -qF -- "$1" "$source_dir/README.md"; check "the README shows: $1" $?
    local line=${1//build-release/"$build"} status
    line=${line//"cd build "/"cd $build "}
    eval "$line" >"$log" 2>&1 < <(yes) # "y" where apt asks
    status=$?
    check "it runs: $1" $status "$(cat "$log")"
}
listed_velmora() { find "$@" -name '*velmora*' -o -name '*Velmora*' 2>/dev/null | sort; }

log=$(mktemp)
rm -f /var/lib/man-db/auto-update # the manual index is rebuilt for nothing in a throwaway root
cd "$source_dir" || exit 1
run "cd build && cpack -G DEB"
run "sudo apt install ./velmora_${version}_amd64.deb"
dpkg -s velmora >/dev/null 2>&1; check "apt installed the package" $?

cd "$source_dir" || exit 1 # the install section starts from the source tree again
run "sudo cmake --install build-release --strip"
[[ -x /usr/local/bin/velmora && -x /usr/local/bin/velmora-cli ]]; check "the programs are in /usr/local/bin" $?
run "sudo update-desktop-database /usr/local/share/applications"
grep -q 'io.github.velmora.Velmora.desktop' /usr/local/share/applications/mimeinfo.cache
check "the desktop's cache offers Velmora" $?
run "sudo gtk-update-icon-cache -f -t /usr/local/share/icons/hicolor"
[[ -s /usr/local/share/icons/hicolor/icon-theme.cache ]]; check "the icon cache is written" $?
run "DESTDIR=/tmp/stage cmake --install build-release --strip --prefix /usr"
staged=$(listed_velmora /tmp/stage)

run "sudo cmake --build build-release --target uninstall"
left=$(listed_velmora /usr/local; find /usr/local/share/applications/mimeinfo.cache \
       /usr/local/share/icons/hicolor/icon-theme.cache 2>/dev/null)
[[ -z $left ]]; check "nothing of Velmora is left in /usr/local, caches and folders included" $? "$left"
out=$(dpkg --verify velmora 2>&1)
[[ -z $out && -x /usr/bin/velmora ]]; check "the Debian package's files are untouched" $? "$out"
[[ $(listed_velmora /tmp/stage) == "$staged" && -n $staged ]]; check "the staged tree is untouched" $?
out=$(cmake --build "$build" --target uninstall 2>&1)
check "uninstalling again removes nothing and says so" $? "$out"
grep -q 'Nothing to uninstall' <<<"$out"; check "... and says so" $? "$out"

run "sudo apt remove velmora"
left=$(dpkg -L velmora 2>/dev/null; listed_velmora /usr/bin /usr/share/applications)
[[ -z $left ]]; check "apt remove takes the package away" $? "$left"

summary
