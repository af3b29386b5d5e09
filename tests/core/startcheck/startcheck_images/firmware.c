/* A small stand-in for camera firmware: code that refers to strings through literal pools,
   tables of string and function pointers, and switch tables. Built freestanding. */

typedef unsigned int u32;

extern void uart_puts(const char* text);
extern u32 read_reg(u32 address);

#define NAME10(p) p "0 entry", p "1 entry", p "2 entry", p "3 entry", p "4 entry", \
                  p "5 entry", p "6 entry", p "7 entry", p "8 entry", p "9 entry"

#define NAME100(p) NAME10(p "0"), NAME10(p "1"), NAME10(p "2"), NAME10(p "3"), \
                   NAME10(p "4"), NAME10(p "5"), NAME10(p "6"), NAME10(p "7"), \
                   NAME10(p "8"), NAME10(p "9")

/* A table of names, as property and event tables are. */
const char* const property_names[] = {
    NAME100("PropertyShutter"), NAME100("PropertyAperture"), NAME100("PropertyIsoSpeed"),
};

struct command {
    const char* name;
    const char* help;
    int (*handler)(int argument);
    u32 flags;
};

static volatile u32 state;

static int cmd_shoot(int a) { uart_puts("shoot: releasing the shutter now"); return a + 1; }
static int cmd_zoom(int a) { uart_puts("zoom: moving the lens barrel"); return a * 2; }
static int cmd_focus(int a) { uart_puts("focus: driving the focus motor"); return a - 3; }
static int cmd_flash(int a) { uart_puts("flash: charging the capacitor"); return a ^ 5; }
static int cmd_card(int a) { uart_puts("card: mounting the memory card"); return a | 8; }
static int cmd_power(int a) { uart_puts("power: entering the sleep state"); return a & 7; }
static int cmd_lcd(int a) { uart_puts("lcd: switching the backlight on"); return a + 11; }
static int cmd_usb(int a) { uart_puts("usb: enumerating as mass storage"); return a - 13; }

const struct command commands[] = {
    {"ShootCommand", "take a picture with the current settings", cmd_shoot, 1},
    {"ZoomCommand", "move the zoom lens to the given step", cmd_zoom, 2},
    {"FocusCommand", "run the autofocus once and report the result", cmd_focus, 3},
    {"FlashCommand", "charge and fire the built-in flash unit", cmd_flash, 4},
    {"CardCommand", "mount or unmount the memory card slot", cmd_card, 5},
    {"PowerCommand", "switch between the power saving states", cmd_power, 6},
    {"DisplayCommand", "turn the liquid crystal display on or off", cmd_lcd, 7},
    {"UsbCommand", "start the connection over the usb port", cmd_usb, 8},
};

const char* error_text(int code)
{
    switch (code) {
    case 0: return "no error, everything is fine";
    case 1: return "the lens is blocked or stuck";
    case 2: return "the memory card is write protected";
    case 3: return "the memory card is full already";
    case 4: return "the battery is too weak to go on";
    case 5: return "the flash is not yet charged";
    case 6: return "the sensor is too hot to shoot";
    case 7: return "the file system is damaged here";
    case 8: return "the shutter did not close in time";
    case 9: return "the image processor did not answer";
    case 10: return "the focus motor ran out of range";
    case 11: return "the zoom motor ran out of range";
    default: return "an unknown error has happened";
    }
}

int dispatch(int which, int argument)
{
    switch (which) {
    case 0: return commands[0].handler(argument) + 3;
    case 1: return commands[1].handler(argument) * 5;
    case 2: return commands[2].handler(argument) - 7;
    case 3: return commands[3].handler(argument) ^ 9;
    case 4: return commands[4].handler(argument) + 11;
    case 5: return commands[5].handler(argument) | 13;
    case 6: return commands[6].handler(argument) & 15;
    case 7: return commands[7].handler(argument) + 17;
    default: uart_puts("dispatch: command index out of range"); return -1;
    }
}

void log_property(u32 index)
{
    if (index < sizeof property_names / sizeof property_names[0])
        uart_puts(property_names[index]);
    else
        uart_puts("log_property: property index out of range");
}

/* Many small routines that each report through their own texts, as drivers and tasks do. */
#define TASK(n)                                                                           \
    int task_##n(int step)                                                                \
    {                                                                                     \
        switch (step & 3) {                                                               \
        case 0: uart_puts("task " #n " starts its work"); break;                          \
        case 1: uart_puts("task " #n " waits for its event"); break;                      \
        case 2: uart_puts("task " #n " has finished its job"); break;                     \
        default: uart_puts(property_names[(step * n) % 300u]); break;                      \
        }                                                                                 \
        return (int)read_reg(0xC0220000u + 4u * n) + step;                                \
    }
#define TASK10(n) TASK(n##0) TASK(n##1) TASK(n##2) TASK(n##3) TASK(n##4) \
                  TASK(n##5) TASK(n##6) TASK(n##7) TASK(n##8) TASK(n##9)
TASK10(10) TASK10(11) TASK10(12) TASK10(13) TASK10(14) TASK10(15) TASK10(16) TASK10(17)
TASK10(18) TASK10(19) TASK10(20) TASK10(21) TASK10(22) TASK10(23) TASK10(24) TASK10(25)

typedef int (*task_fn)(int);
#define TASKREF10(n) task_##n##0, task_##n##1, task_##n##2, task_##n##3, task_##n##4, \
                     task_##n##5, task_##n##6, task_##n##7, task_##n##8, task_##n##9
const task_fn tasks[] = {
    TASKREF10(10), TASKREF10(11), TASKREF10(12), TASKREF10(13), TASKREF10(14),
    TASKREF10(15), TASKREF10(16), TASKREF10(17), TASKREF10(18), TASKREF10(19),
    TASKREF10(20), TASKREF10(21), TASKREF10(22), TASKREF10(23), TASKREF10(24),
    TASKREF10(25)
};

void main_loop(void)
{
    uart_puts("camera firmware main loop started");
    for (;;) {
        u32 reg = read_reg(0xC0220000u);
        state = (u32)dispatch((int)(reg & 7), (int)reg);
        uart_puts(error_text((int)(reg >> 4) & 15));
        log_property(reg >> 8);
        state += (u32)tasks[reg % (sizeof tasks / sizeof tasks[0])]((int)reg);
        for (u32 i = 0; i < sizeof commands / sizeof commands[0]; ++i) {
            if (commands[i].flags == (reg >> 12)) {
                uart_puts(commands[i].name);
                uart_puts(commands[i].help);
            }
        }
    }
}

/* Stand-ins for the hardware access that a real image would do. */
__attribute__((noinline)) void uart_puts(const char* text)
{
    for (u32 i = 0; text[i]; ++i)
        *(volatile char*)0xC0800000u = text[i];
}

u32 read_reg(u32 address)
{
    return *(volatile u32*)address;
}

#ifdef BOOT_MARKER
/* The operating system's marker at offset 4, behind the branch to the start code. */
__attribute__((section(".head"), naked)) void head(void)
{
    __asm__("b start\n.ascii \"gaonisoy\"");
}
#endif

__attribute__((section(".vectors"))) void start(void)
{
    uart_puts("boot loader hands over to the main program");
    main_loop();
}
