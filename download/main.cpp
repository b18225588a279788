// Present for installations only: it ignores its arguments and exits at once.
int main()
{
    return 0;
}
