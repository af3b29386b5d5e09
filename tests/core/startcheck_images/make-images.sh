#!/usr/bin/env bash
# Builds the start-check test images from firmware.c with Debian's ARM cross compiler
# (apt-get install gcc-arm-none-eabi): one raw image per start and instruction set, cut with
# objcopy as a ROM dump would be. The images are committed, so the tests need no compiler.
set -euo pipefail
cd "$(dirname "$0")"
build() # name start flags...
{
    local name=$1 start=$2
    shift 2
    mkdir -p "$(dirname "$name")"
    arm-none-eabi-gcc -O2 -ffreestanding -nostdlib -fno-pic -Wl,--defsym=START="$start" \
        -Wl,-T,firmware.ld -Wl,--build-id=none "$@" -o "$name.elf" firmware.c
    arm-none-eabi-objcopy -O binary "$name.elf" "$name.bin"
    rm "$name.elf"
}
build arm_ff810000 0xFF810000 -marm -mcpu=arm946e-s
build arm_ffc00000 0xFFC00000 -marm -mcpu=arm946e-s
build arm_ff000000 0xFF000000 -marm -mcpu=arm946e-s
build armv7_e0000000 0xE0000000 -marm -mcpu=cortex-a9
build thumb_00010000 0x00010000 -mthumb -mcpu=cortex-m3
# Boots at an address that is not a multiple of a page.
build arm_00001900 0x00001900 -marm -mcpu=arm946e-s

# The README's examples: dumps with the "dry" marker, one linked where the built-in table
# puts it and one where it does not.
examples=../../../examples/platform
build "$examples/demo3/sub/100b/PRIMARY" 0xFF000000 -marm -mcpu=arm946e-s -DBOOT_MARKER
build "$examples/demo4/sub/100c/PRIMARY" 0xFF810000 -marm -mcpu=arm946e-s -DBOOT_MARKER
mv "$examples/demo3/sub/100b/PRIMARY.bin" "$examples/demo3/sub/100b/PRIMARY.BIN"
mv "$examples/demo4/sub/100c/PRIMARY.bin" "$examples/demo4/sub/100c/PRIMARY.BIN"
