// A program that does nothing, linked as lineprobe is: what starting and ending a process
// costs on this machine, which every timed run pays.
int main() { return 0; }
