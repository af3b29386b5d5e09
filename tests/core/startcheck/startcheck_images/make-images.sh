#!/usr/bin/env bash
# Builds the start-check test images from firmware.c (and pcrel.c) with Debian's cross
# compilers (apt-get install gcc-arm-none-eabi gcc-arm-linux-gnueabihf gcc-aarch64-linux-gnu
# gcc-mips-linux-gnu): one raw image per start and instruction set, cut with objcopy as a ROM
# dump would be. The images are committed, so the tests need no compiler.
set -euo pipefail
cd "$(dirname "$0")"
cross=arm-none-eabi
source=firmware.c
build() # name start flags...
{
    local name=$1 start=$2
    shift 2
    mkdir -p "$(dirname "$name")"
    "$cross-gcc" -O2 -ffreestanding -nostdlib -static -fno-pic -fno-asynchronous-unwind-tables \
        -Wl,--defsym=START="$start" -Wl,-T,firmware.ld -Wl,--build-id=none "$@" \
        -o "$name.elf" "$source"
    "$cross-objcopy" -O binary "$name.elf" "$name.bin"
    rm "$name.elf"
}
build arm_ff810000 0xFF810000 -marm -mcpu=arm946e-s
build arm_ffc00000 0xFFC00000 -marm -mcpu=arm946e-s
build arm_ff000000 0xFF000000 -marm -mcpu=arm946e-s
build armv7_e0000000 0xE0000000 -marm -mcpu=cortex-a9
build thumb_00010000 0x00010000 -mthumb -mcpu=cortex-m3
# Boots at an address that is not a multiple of a page.
build arm_00001900 0x00001900 -marm -mcpu=arm946e-s

# Loaders in on-chip memory, at a multiple of 0x400 and of 0x100.
cross=arm-linux-gnueabihf
build arm_402f0400 0x402F0400 -marm -mcpu=arm926ej-s -mfloat-abi=soft
build arm_2ffc2500 0x2FFC2500 -marm -mcpu=arm926ej-s -mfloat-abi=soft
# Thumb-2 code that builds its addresses with MOVW and MOVT.
build thumb2_00200000 0x00200000 -mthumb -mcpu=cortex-a9
# Big-endian: a MIPS boot ROM, its addresses built with LUI and ADDIU.
cross=mips-linux-gnu
build mipsbe_bfc00000 0xBFC00000 -mno-abicalls -G0
# An AArch64 program that reaches its strings through ADRP and ADD: two stored pointers.
cross=aarch64-linux-gnu
source=pcrel.c
build aarch64_pcrel_40080000 0x40080000
source=firmware.c
cross=arm-none-eabi

# The README's examples: dumps with the "dry" marker, one linked where the built-in table
# puts it and one where it does not.
examples=../../../examples/platform
build "$examples/demo3/sub/100b/PRIMARY" 0xFF000000 -marm -mcpu=arm946e-s -DBOOT_MARKER
build "$examples/demo4/sub/100c/PRIMARY" 0xFF810000 -marm -mcpu=arm946e-s -DBOOT_MARKER
mv "$examples/demo3/sub/100b/PRIMARY.bin" "$examples/demo3/sub/100b/PRIMARY.BIN"
mv "$examples/demo4/sub/100c/PRIMARY.bin" "$examples/demo4/sub/100c/PRIMARY.BIN"
