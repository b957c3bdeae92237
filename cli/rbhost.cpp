// The command-line program; being written.
int main() { return 2; }
