a, b = input().split()
a, b = int(a), int(b)
print(a // b, a % b, sep=",")
