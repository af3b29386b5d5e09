# Sourced by the scripts that change the machine. need_root COMMAND... sets the array `sudo`
# to what runs a command as root: nothing for root, sudo for a user it lets in. Where that
# cannot work (no sudo, a user that sudo does not allow, or sudo asking for a password with
# no terminal to type it in), prints the command to run as root instead and fails.
need_root() {
    local as_root="$1"
    sudo=()
    [ "$(id -u)" -ne 0 ] || return 0
    command -v sudo >/dev/null || { echo "$as_root" >&2; exit 1; }
    sudo=(sudo)
    sudo -n true 2>/dev/null && return 0
    # sudo would ask for a password: only where someone can type it, and only for a user
    # it lets in at all (for any other it asks anyway, three times, and then refuses).
    # sudo says which of the two it is only in words.
    { : </dev/tty; } 2>/dev/null || { echo "$as_root" >&2; exit 1; }
    local why
    why=$(LC_ALL=C sudo -n -v 2>&1 || true)
    [[ $why != *"may not run sudo"* ]] || { echo "$as_root" >&2; exit 1; }
    echo "$2; sudo asks for your password." >&2
    sudo -v || { echo "$as_root" >&2; exit 1; }
}
