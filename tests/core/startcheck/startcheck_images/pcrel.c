/* A program that reaches its strings through its code alone, as AArch64 compilers do with
   ADRP and ADD: only two strings have a stored pointer. Drivers of three shapes, with texts
   of many lengths, as real ones have. Built freestanding. */

typedef unsigned int u32;

extern void uart_puts(const char* text);
extern u32 read_reg(u32 address);

#define ONE(n, what)                                                                      \
    int drive_##n(int step)                                                               \
    {                                                                                     \
        uart_puts("the " what " driver " #n " starts");                                   \
        return (int)read_reg(0xC0220000u + 4u * n) + step;                                \
    }
#define TWO(n, what)                                                                      \
    int drive_##n(int step)                                                               \
    {                                                                                     \
        if (step & 1)                                                                     \
            uart_puts("the " what " driver " #n " reports an odd step");                  \
        else                                                                              \
            uart_puts("the " what " driver " #n " reports an even step to the log");      \
        return (int)read_reg(0xC0220000u + 4u * n) * step;                                \
    }
#define THREE(n, what)                                                                    \
    int drive_##n(int step)                                                               \
    {                                                                                     \
        u32 reg = read_reg(0xC0220000u + 4u * n);                                         \
        if (reg & 4)                                                                      \
            uart_puts("the " what " driver " #n " is busy");                              \
        else if (reg & 8)                                                                 \
            uart_puts("the " what " driver " #n " waits for the hardware to settle");     \
        else                                                                              \
            uart_puts(what " " #n " is idle");                                            \
        for (u32 i = 0; i < (reg & 7); ++i)                                               \
            step += (int)read_reg(0xC0230000u + 4u * i);                                  \
        return step;                                                                      \
    }
#define DRIVERS(n, a, b, c)                                                               \
    ONE(n##0, a) TWO(n##1, b) THREE(n##2, c) TWO(n##3, a) ONE(n##4, b) THREE(n##5, a)     \
    ONE(n##6, c) THREE(n##7, b) TWO(n##8, c) ONE(n##9, a)

DRIVERS(10, "lens", "shutter curtain", "flash capacitor")
DRIVERS(11, "card slot", "power switch", "liquid crystal display")
DRIVERS(12, "usb port", "zoom motor", "focus ring")
DRIVERS(13, "image sensor", "battery gauge", "mode dial")
DRIVERS(14, "tripod socket sensor", "memory", "clock")
DRIVERS(15, "audio codec", "gyroscope", "hot shoe")
DRIVERS(16, "white balance sensor", "fan", "wireless radio")
DRIVERS(17, "stabiliser", "viewfinder", "self timer lamp")

typedef int (*drive_fn)(int);
#define REFS(n) drive_##n##0, drive_##n##1, drive_##n##2, drive_##n##3, drive_##n##4, \
                drive_##n##5, drive_##n##6, drive_##n##7, drive_##n##8, drive_##n##9
const drive_fn drivers[] = {REFS(10), REFS(11), REFS(12), REFS(13),
                            REFS(14), REFS(15), REFS(16), REFS(17)};

const char* const banners[] = {"the first banner with a stored pointer",
                               "the second banner with a stored pointer"};

void main_loop(void)
{
    for (u32 n = 0;; ++n) {
        u32 reg = read_reg(0xC0220000u);
        drivers[reg % (sizeof drivers / sizeof drivers[0])]((int)n);
        uart_puts(banners[reg & 1]);
    }
}

__attribute__((noinline)) void uart_puts(const char* text)
{
    for (u32 i = 0; text[i]; ++i)
        *(volatile char*)(unsigned long)0xC0800000u = text[i];
}

u32 read_reg(u32 address)
{
    return *(volatile u32*)(unsigned long)address;
}

__attribute__((section(".vectors"))) void start(void)
{
    uart_puts("boot loader hands over to the main program");
    main_loop();
}
