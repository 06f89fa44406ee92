n = int(input())
s = sum(range(1, n + 1))
print(s)
